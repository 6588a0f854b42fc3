/*
 * Answers the host's profile commands by dispatching on the first byte of a message and reading or
 * changing the controller state passed in. The class holds no state of its own, so the outcome
 * depends only on the arguments. Lengths are checked before a handler reads the bytes it needs,
 * and helpers build the answers, which Padded() fills up with zeros. Notices are returned apart
 * from the answer, so the caller can send them after it.
 */
#include "Simulator/Controllers/CommandResponder.h"

#include "Platform/Accessory/D4XDevice.h"

#include <algorithm>

namespace Dravin::Simulator::Controllers {

using Platform::Accessory::D4XDevice;

namespace {

constexpr std::uint8_t commandType = 15;

// Read requests are answered with their own code plus one, such as 0x09 with 0x0A and 0x0B with
// 0x0C. Writing and switching profiles share the plain acknowledgement, and a heartbeat is
// answered with its own code.
constexpr std::uint8_t writeProfile = 0x03;
constexpr std::uint8_t readProfile = 0x04;
constexpr std::uint8_t ack = 0x06;
constexpr std::uint8_t switchProfile = 0x07;
constexpr std::uint8_t readFirmwareVersion = 0x09;
constexpr std::uint8_t readCurrentProfile = 0x0B;
constexpr std::uint8_t profileChangeNotification = 0x0F;
constexpr std::uint8_t changeReadProfile = 0x10;
constexpr std::uint8_t heartbeat = 0xF2;
constexpr std::uint8_t readKeyStatus = 0xF3;
constexpr std::uint8_t readKeyStatusAck = 0xF4;
constexpr std::uint8_t calibrate = 0xFE;
constexpr std::uint8_t selectionChanged = 0x30;

// The values are those of the second message byte, which is cast to this type.
enum class CalibrationOperation : std::uint8_t { Start = 0, Finish = 1, Exit = 2 };

// A read answer: it declares the bytes asked for, at most the 55 an answer carries, plus
// `extra`, and carries what it declares up to those 55.
std::vector<std::uint8_t> readAnswer(const ControllerState& state, std::span<const std::uint8_t> message,
                                     std::size_t extra = 0) {
    // The caller must have checked that the message has at least five bytes.
    const std::uint8_t slot = message[1];
    // The offset is sent high byte first: 0x01, 0x20 means 288.
    const std::size_t offset = static_cast<std::size_t>(message[2]) << 8 | message[3];
    // A request for 60 bytes is cut to 55. With an extra of 1 the answer then declares 56 but
    // carries 55, while a request for 10 declares and carries 11.
    const std::size_t declared = std::min<std::size_t>(message[4], CommandResponder::MaxReadLength) + extra;
    const std::size_t length = std::min(declared, CommandResponder::MaxReadLength);
    // Slot and offset are echoed from the request, and the code becomes 0x05 for 0x04 or 0x11 for
    // 0x10.
    std::vector<std::uint8_t> answer{static_cast<std::uint8_t>(message[0] + 1), message[1], message[2], message[3],
                                     static_cast<std::uint8_t>(declared)};
    const auto data = state.Memory.Read(slot, offset, length);
    answer.insert(answer.end(), data.begin(), data.end());
    return CommandResponder::Padded(std::move(answer));
}

std::vector<std::uint8_t> versionAnswer(const ControllerState& state) {
    std::vector<std::uint8_t> answer{0x0A};
    // Each version takes exactly four bytes, so the second one starts at a fixed place: "123" is
    // sent as 31 32 33 00, and digits after the fourth are cut off.
    auto append = [&answer](const std::string& digits) {
        for (std::size_t i = 0; i < 4; ++i)
            answer.push_back(i < digits.size() ? static_cast<std::uint8_t>(digits[i]) : 0);
    };
    append(state.FirmwareDigits);
    append(state.DongleDigits);
    return CommandResponder::Padded(std::move(answer));
}

void calibrateWith(CalibrationState& calibration, std::span<const std::uint8_t> message) {
    // Only the low five bits count, so 0xE1 gives 0x01.
    const auto mask = static_cast<std::uint8_t>(message[2] & 0x1F);
    switch (static_cast<CalibrationOperation>(message[1])) {
    case CalibrationOperation::Start:
        calibration = {.Mode = 2, .Status = 0};
        break;
    case CalibrationOperation::Finish:
        // Finished parts add up: a status of 0x04 finished with mask 0x03 becomes 0x07. The new
        // value is built before it is assigned, so the old status is still there to read. Start
        // clears the status, and Exit leaves it alone.
        calibration = {.Mode = 1, .Status = static_cast<std::uint8_t>(calibration.Status | mask)};
        break;
    case CalibrationOperation::Exit:
        calibration.Mode = 1;
        break;
    }
}

std::vector<std::uint8_t> plainAck() { return CommandResponder::Padded({ack, 0x00}); }

}  // namespace

std::vector<std::uint8_t> CommandResponder::Padded(std::vector<std::uint8_t> bytes) {
    // Longer input is returned uncut.
    if (bytes.size() < D4XDevice::MessageLength) bytes.resize(D4XDevice::MessageLength, 0);
    return bytes;
}

std::optional<std::vector<std::uint8_t>> CommandResponder::OverlongReadAnswer(const ControllerState& state,
                                                                              std::span<const std::uint8_t> message,
                                                                              std::uint8_t messageType) {
    // The size check covers the five header bytes that readAnswer() reads without checking.
    if (messageType != commandType || message.size() < 5) return std::nullopt;
    if (message[0] != readProfile && message[0] != changeReadProfile) return std::nullopt;
    return readAnswer(state, message, 1);
}

CommandReaction CommandResponder::React(ControllerState& state, std::span<const std::uint8_t> message,
                                        std::uint8_t messageType) {
    // Stays empty unless a case fills it, so a message that fails its length check is met with
    // silence.
    CommandReaction reaction;
    // Rumble (type 9) and anything else off the command channel only get recorded.
    if (messageType != commandType || message.empty()) return reaction;
    switch (message[0]) {
    case readFirmwareVersion:
        reaction.Answer = versionAnswer(state);
        break;
    case readProfile:
    case changeReadProfile:
        if (message.size() >= 5) reaction.Answer = readAnswer(state, message);
        break;
    case readCurrentProfile:
        reaction.Answer = Padded({0x0C, state.SelectedSlot});
        break;
    case writeProfile:
        if (message.size() >= 5) {
            const std::size_t offset = static_cast<std::size_t>(message[2]) << 8 | message[3];
            // The declared length is limited to what arrived: a 12-byte message declaring 20
            // writes 7 bytes. The check above keeps size() - 5 from wrapping below zero.
            const auto data = message.subspan(5, std::min<std::size_t>(message[4], message.size() - 5));
            state.Memory.Write(message[1], offset, data);
            reaction.Answer = plainAck();
        }
        break;
    case switchProfile:
        if (message.size() >= 2) {
            state.SelectedSlot = message[1];
            reaction.Answer = plainAck();
            // The notice is added to the acknowledgement and does not replace it.
            if (state.NoticeAfterSwitch)
                reaction.Notices.push_back(Padded({profileChangeNotification, selectionChanged}));
        }
        break;
    case heartbeat:
        if (state.AnswerHeartbeats) reaction.Answer = Padded({heartbeat});
        break;
    case readKeyStatus:
        // No key is held down.
        reaction.Answer = Padded({readKeyStatusAck});
        break;
    case calibrate:
        // Three bytes are needed because the mask is in the third, and the limit of 2 keeps the
        // cast within the named operations. Calibration changes the state but gets no answer.
        if (message.size() >= 3 && message[1] <= 2) calibrateWith(state.Calibration, message);
        break;
    default:
        // Light status (0D), firmware-link frames and unknown commands: no answer.
        break;
    }
    return reaction;
}

}  // namespace Dravin::Simulator::Controllers
