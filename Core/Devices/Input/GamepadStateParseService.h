#pragma once

#include "Core/Devices/Input/InputReportParser.h"
#include "Core/Models/BaseControllerState.h"
#include "Core/Models/KeyState.h"

#include <cstddef>
#include <cstdint>
#include <span>

namespace Dravin::Services {

// The input report of current firmware: 60 bytes after the marker 0xE0, the controls as
// mapped (bytes 1 to 9) and as pressed (47 to 56), the status bytes and five colours in
// between. Models with more buttons read them from byte 54 through SetExtraButtons. A
// service by name, it lies with the other report parsers of the device layer.
class GamepadStateParseService : public Devices::InputReportParser {
public:
    // The last byte read is the unmapped right trigger at 56.
    static constexpr std::size_t MinimumReportLength = 57;

    void Update(Models::BaseControllerState oldState, std::span<const std::uint8_t> report) override;

    // One unsigned stick byte, 128 the centre, as a position from -1 to 1 in four decimals.
    static double convertAxis(int value);
    // The hat in the low four bits into the eight D-pad flags; 8 to 15 is no direction.
    static void setDPadState(Models::KeyState& state, int value);

protected:
    // The model's own buttons in byte 54 beyond FL2 and FR2, set alike in both halves.
    virtual void SetExtraButtons(Models::KeyState& state, std::uint8_t value) const;

private:
    // Where one half of the report keeps its controls.
    struct HalfLayout {
        std::size_t sticks;    // left X, left Y, right X, right Y
        std::size_t buttons;   // hat and face buttons, then the shoulder byte
        std::size_t system;    // Home and Camera
        std::size_t triggers;  // left, right
    };
    static constexpr HalfLayout MappedLayout{1, 5, 7, 8};
    static constexpr HalfLayout OriginalLayout{47, 51, 53, 55};

    void readHalf(Models::KeyState& state, std::span<const std::uint8_t> report, const HalfLayout& layout) const;
};

}  // namespace Dravin::Services
