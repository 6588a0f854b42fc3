/*
 * Turns a command code into text by a linear search of a fixed table, falling back to the number
 * itself, so a byte from a device that names no member still gives a readable result.
 */
#include "Core/Profile/CommandType.h"

#include <array>
#include <string_view>
#include <utility>

namespace Dravin::Profile::Templates::Spruce {

std::string ToString(CommandType command) {
    using enum CommandType;
    // The size is written out and must grow with the enum: one entry too many does not compile,
    // while one too few leaves a last pair of code 0 and an empty name.
    static constexpr std::array<std::pair<CommandType, std::string_view>, 27> names{{
        {EnterProfileConfig, "EnterProfileConfig"},
        {ExitProfileConfig, "ExitProfileConfig"},
        {WriteProfile, "WriteProfile"},
        {ReadProfile, "ReadProfile"},
        {ReadProfileAck, "ReadProfileAck"},
        {Ack, "Ack"},
        {SwitchProfile, "SwitchProfile"},
        {WriteProfileToEEPRom, "WriteProfileToEEPRom"},
        {ReadFirmwareVersion, "ReadFirmwareVersion"},
        {ReadFirmwareVersionAck, "ReadFirmwareVersionAck"},
        {ReadCurrentProfile, "ReadCurrentProfile"},
        {ReadCurrentProfileAck, "ReadCurrentProfileAck"},
        {ReadRGBStatus, "ReadRGBStatus"},
        {ReadRGBStatusAck, "ReadRGBStatusAck"},
        {ProfileChangeNotification, "ProfileChangeNotification"},
        {ProfileChangeReadProfile, "ProfileChangeReadProfile"},
        {ProfileChangeReadProfileAck, "ProfileChangeReadProfileAck"},
        {WriteEEPRom, "WriteEEPRom"},
        {WriteEEPRomAck, "WriteEEPRomAck"},
        {ReadEEPRom, "ReadEEPRom"},
        {ReadEEPRomAck, "ReadEEPRomAck"},
        {EnterISPMode, "EnterISPMode"},
        {AckWithBusy, "AckWithBusy"},
        {Heartbeat, "Heartbeat"},
        {ReadKeyStatus, "ReadKeyStatus"},
        {ReadKeyStatusAck, "ReadKeyStatusAck"},
        {Unknow, "Unknow"},
    }};
    for (const auto& [member, name] : names) {
        if (member == command) return std::string(name);
    }
    // Reached by values between the members too: 22 lies between ReadEEPRomAck and EnterISPMode
    // and gives "22".
    return std::to_string(static_cast<std::int32_t>(command));
}

}  // namespace Dravin::Profile::Templates::Spruce
