#pragma once

#include <cstdint>
#include <string>

namespace Dravin::Profile::Templates::Spruce {

// The command code, the first byte of every profile-protocol message. A byte that names
// no member is still carried as its number.
enum class CommandType : std::int32_t {
    EnterProfileConfig = 1,
    ExitProfileConfig = 2,
    WriteProfile = 3,
    ReadProfile = 4,
    ReadProfileAck = 5,
    Ack = 6,
    SwitchProfile = 7,
    WriteProfileToEEPRom = 8,
    ReadFirmwareVersion = 9,
    ReadFirmwareVersionAck = 10,
    ReadCurrentProfile = 11,
    ReadCurrentProfileAck = 12,
    ReadRGBStatus = 13,
    ReadRGBStatusAck = 14,
    ProfileChangeNotification = 15,
    ProfileChangeReadProfile = 16,
    ProfileChangeReadProfileAck = 17,
    WriteEEPRom = 18,
    WriteEEPRomAck = 19,
    ReadEEPRom = 20,
    ReadEEPRomAck = 21,
    EnterISPMode = 23,
    AckWithBusy = 97,
    Heartbeat = 242,
    ReadKeyStatus = 243,
    ReadKeyStatusAck = 244,
    Unknow = 65535,
};

// The member's name; the decimal value for a number that names no member.
std::string ToString(CommandType command);

}  // namespace Dravin::Profile::Templates::Spruce
