#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace Dravin::Simulator::Controllers {

// Every simulated controller is the maker's, in all its modes.
inline constexpr std::uint16_t SimulatedVendorId = 0x3A7F;

// The simulator's own record of a controller model: its ids and the memory it keeps.
struct ControllerModel {
    std::string_view Name;
    std::uint16_t ProductId = 0;
    // Bytes of each of the profiles 1 to 5.
    std::uint16_t ProfileLength = 0;
    // Bytes of the light profile (slot 32) and where in the slot they start; 0 for none.
    std::uint16_t LightLength = 0;
    std::uint16_t LightOffset = 0;
    // Controller version ("0152" is 1.5.2) as four digits.
    std::string_view FirmwareDigits;
    // The product id it shows in XInput mode; 0 keeps its own.
    std::uint16_t XInputProductId = 0;

    // The memory slot 32 spans.
    std::size_t LightSlotLength() const { return static_cast<std::size_t>(LightOffset) + LightLength; }
};

// Every model the simulator can play.
std::span<const ControllerModel> ControllerModels();
// Throws std::invalid_argument naming the model when there is none by that name.
const ControllerModel& FindControllerModel(std::string_view name);

}  // namespace Dravin::Simulator::Controllers
