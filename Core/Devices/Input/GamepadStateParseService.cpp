/*
 * Turns one raw input report into a controller state and raises KeyStateChanged with the old and
 * new states. Update checks the length, then has readHalf fill the mapped and original halves from
 * the same report using two layouts of byte offsets. Status bytes and colours are read once, as
 * they belong to the whole controller. The new state is not stored here: the caller supplies the
 * old one and handlers receive both.
 */
#include "Core/Devices/Input/GamepadStateParseService.h"

#include <fmt/format.h>

#include <array>
#include <cmath>
#include <stdexcept>
#include <string_view>

namespace Dravin::Services {

namespace {

using Models::BaseControllerState;
using Models::KeyState;
using Models::StickPoint;

bool gamepadReportBit(std::uint8_t value, int bit) { return ((value >> bit) & 1) != 0; }

// Scales so that 127 gives 0.5 and 254 gives 1.0; the result is not clamped, so 255 gives slightly
// more than 1.
double gamepadReportTrigger(std::uint8_t value) { return value / 254.0; }

// The zone keys of the five colours, so that no key text is built per report.
constexpr std::array<std::string_view, 5> gamepadReportColourKeys = {"rgb0", "rgb1", "rgb2", "rgb3", "rgb4"};
constexpr std::size_t gamepadReportFirstColour = 31;

// Back buttons: FL1, FR1 and M in byte 53, FL2 and FR2 in byte 54, in both halves.
constexpr std::size_t gamepadReportBackButtons = 53;
constexpr std::size_t gamepadReportExtraButtons = 54;

}  // namespace

void GamepadStateParseService::Update(BaseControllerState oldState, std::span<const std::uint8_t> report) {
    // Span indexing is not bounds-checked, so this guard must cover the highest byte read below;
    // the back buttons alone reach byte 54.
    if (report.size() < MinimumReportLength) {
        throw std::invalid_argument(fmt::format("An input report needs at least {} bytes, this one has {}",
                                                MinimumReportLength, report.size()));
    }
    BaseControllerState state;
    readHalf(state.Mapped, report, MappedLayout);
    readHalf(state.Original, report, OriginalLayout);

    state.AudioJackStatus = report[25];
    state.CalMode = report[26];
    state.CalStatus = report[27];
    state.ChargeStatus = report[28];
    state.Battery = report[29];
    state.AnimationIndex = report[30];

    Models::RgbMap& colours = state.RGBs.emplace();
    colours.Reserve(gamepadReportColourKeys.size());
    for (std::size_t i = 0; i < gamepadReportColourKeys.size(); ++i) {
        // Three bytes per colour: rgb0 starts at 31 and rgb4 at 43, ending at 45, just before the
        // macro status in byte 46.
        const std::size_t at = gamepadReportFirstColour + 3 * i;
        colours[gamepadReportColourKeys[i]] = Models::RGB(report[at], report[at + 1], report[at + 2]);
    }
    state.MacroStatus = report[46];

    // Checked only after parsing, so a report that is too short throws even when nobody listens.
    if (!KeyStateChanged.HasHandlers()) return;
    KeyStateChanged.Raise(oldState, state);
}

void GamepadStateParseService::readHalf(KeyState& state, std::span<const std::uint8_t> report,
                                        const HalfLayout& layout) const {
    state.LeftStick = StickPoint(convertAxis(report[layout.sticks]), convertAxis(report[layout.sticks + 1]));
    state.RightStick = StickPoint(convertAxis(report[layout.sticks + 2]), convertAxis(report[layout.sticks + 3]));

    const std::uint8_t face = report[layout.buttons];
    // The low four bits are the hat and the high four are buttons: 0x21 means hat 1 (up and right)
    // with CRO pressed.
    setDPadState(state, face);
    state.SQU = gamepadReportBit(face, 4);
    state.CRO = gamepadReportBit(face, 5);
    state.CIR = gamepadReportBit(face, 6);
    state.TRI = gamepadReportBit(face, 7);

    const std::uint8_t shoulders = report[layout.buttons + 1];
    state.L1 = gamepadReportBit(shoulders, 0);
    state.R1 = gamepadReportBit(shoulders, 1);
    state.L2 = gamepadReportBit(shoulders, 2);
    state.R2 = gamepadReportBit(shoulders, 3);
    state.Share = gamepadReportBit(shoulders, 4);
    state.Options = gamepadReportBit(shoulders, 5);
    state.L3 = gamepadReportBit(shoulders, 6);
    state.R3 = gamepadReportBit(shoulders, 7);

    const std::uint8_t system = report[layout.system];
    state.Home = gamepadReportBit(system, 0);
    state.Camera = gamepadReportBit(system, 1);

    // These offsets do not come from the layout, so the mapped and original halves get the same
    // back button values.
    const std::uint8_t back = report[gamepadReportBackButtons];
    state.FL1 = gamepadReportBit(back, 3);
    state.FR1 = gamepadReportBit(back, 4);
    state.M = gamepadReportBit(back, 5);
    const std::uint8_t extra = report[gamepadReportExtraButtons];
    state.FL2 = gamepadReportBit(extra, 0);
    state.FR2 = gamepadReportBit(extra, 1);
    // Called after FL2 and FR2 are set, with the whole byte, so whatever it writes has the last
    // word on them.
    SetExtraButtons(state, extra);

    state.LeftTrigger = gamepadReportTrigger(report[layout.triggers]);
    state.RightTrigger = gamepadReportTrigger(report[layout.triggers + 1]);
}

// Maps 0..255 to -1..1 around the centre 128. The sides differ in length, 128 steps below and 127
// above, so each has its own divisor and both ends reach exactly 1 in size: 0 gives -1, 64 gives
// -0.5, 192 gives 0.5039 and 255 gives 1.
double GamepadStateParseService::convertAxis(int value) {
    const int offset = value - 128;
    if (offset == 0) return 0.0;
    // Four decimals, ties to even (the default rounding mode).
    const double scaled = offset * 10000.0 / (offset > 0 ? 127 : 128);
    return std::nearbyint(scaled) / 10000;
}

// The hat counts clockwise from up at 0 to up-left at 7. A diagonal sets its own flag as well as
// both neighbours, so 3 sets right, down and Right_Down. Values from 8 to 15 match no range and
// leave the pad released.
void GamepadStateParseService::setDPadState(KeyState& state, int value) {
    const int hat = value & 0x0F;
    state.DPad_Up = hat == 0 || hat == 1 || hat == 7;
    state.DPad_Right = hat >= 1 && hat <= 3;
    state.DPad_Down = hat >= 3 && hat <= 5;
    state.DPad_Left = hat >= 5 && hat <= 7;
    state.DPad_Up_Right = hat == 1;
    state.DPad_Right_Down = hat == 3;
    state.DPad_Down_Left = hat == 5;
    state.DPad_Left_Up = hat == 7;
}

// Leaves the state as readHalf filled it.
void GamepadStateParseService::SetExtraButtons(KeyState&, std::uint8_t) const {}

}  // namespace Dravin::Services
