/*
 * Decodes a short input report into one key state, puts that state into both halves of a new
 * controller state, and raises KeyStateChanged with the old and new states. Byte 0 carries the
 * face buttons, byte 1 the D-pad, and bytes 6 to 13 the four stick axes. The length is checked
 * once at the start, so the helpers index the report without checking.
 */
#include "Core/Devices/Input/XBoxXControllerKeyParser.h"

#include <fmt/format.h>

#include <stdexcept>

namespace Dravin::Devices {

namespace {

using Models::BaseControllerState;
using Models::KeyState;
using Models::StickPoint;

bool oldFirmwareBit(std::uint8_t value, int bit) { return ((value >> bit) & 1) != 0; }

// Signed 16 bits, little-endian. Positive values are divided by 32766, so the extremes
// reach a little beyond 1 on both sides, as the page has always received them.
double oldFirmwareAxis(std::span<const std::uint8_t> report, std::size_t at) {
    // The cast to 16 bits brings the sign: bytes FF 7F give 32767, bytes 00 80 give -32768.
    const auto value = static_cast<std::int16_t>(report[at] | (report[at + 1] << 8));
    return value >= 0 ? value / 32766.0 : value / 32767.0;
}

// Up is positive on this report and negative on the page.
StickPoint oldFirmwareStick(std::span<const std::uint8_t> report, std::size_t at) {
    return StickPoint(oldFirmwareAxis(report, at), -oldFirmwareAxis(report, at + 2));
}

}  // namespace

void XBoxXControllerKeyParser::Update(BaseControllerState oldState, std::span<const std::uint8_t> report) {
    if (report.size() < MinimumReportLength) {
        throw std::invalid_argument(fmt::format("An old-firmware input report needs at least {} bytes, this one has {}",
                                                MinimumReportLength, report.size()));
    }
    KeyState keys;
    const std::uint8_t face = report[0];
    keys.CRO = oldFirmwareBit(face, 4);
    keys.CIR = oldFirmwareBit(face, 5);
    keys.SQU = oldFirmwareBit(face, 6);
    keys.TRI = oldFirmwareBit(face, 7);

    const std::uint8_t dpad = report[1];
    keys.DPad_Up = oldFirmwareBit(dpad, 0);
    keys.DPad_Down = oldFirmwareBit(dpad, 1);
    keys.DPad_Left = oldFirmwareBit(dpad, 2);
    keys.DPad_Right = oldFirmwareBit(dpad, 3);
    // The diagonals are derived and the single directions stay set beside them: 0x09 in byte 1
    // sets up, right and up-right.
    keys.DPad_Up_Right = keys.DPad_Up && keys.DPad_Right;
    keys.DPad_Right_Down = keys.DPad_Right && keys.DPad_Down;
    keys.DPad_Down_Left = keys.DPad_Down && keys.DPad_Left;
    keys.DPad_Left_Up = keys.DPad_Left && keys.DPad_Up;

    keys.LeftStick = oldFirmwareStick(report, 6);
    keys.RightStick = oldFirmwareStick(report, 10);

    BaseControllerState state;
    state.Mapped = keys;
    state.Original = keys;

    // Without a handler the decoded state is simply dropped, since the parser keeps none.
    if (!KeyStateChanged.HasHandlers()) return;
    KeyStateChanged.Raise(oldState, state);
}

}  // namespace Dravin::Devices
