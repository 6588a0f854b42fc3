#include "Simulator/Controllers/ControllerModel.h"

#include <algorithm>
#include <array>
#include <stdexcept>
#include <string>

namespace Dravin::Simulator::Controllers {

namespace {

// Light lengths: RowanPro, Maple 511 at 0; CedarPro 635; BirchPro 534; BirchProAir 21 at
// 3755; RowanLitePlus keeps only its sleep byte at 503. Versions are at or above the
// catalogue's minimum, so a plain controller starts normally, except Birch: the catalogue
// takes every Birch below 9.9.9 for old firmware.
constexpr std::array simulatedModels{
    ControllerModel{"RowanPro", 0x1101, 480, 511, 0, "0152", 0x2101},
    ControllerModel{"CedarPro", 0x1201, 588, 635, 0, "0110", 0x2201},
    ControllerModel{"BirchProAir", 0x1301, 480, 21, 3755, "0120", 0x2301},
    ControllerModel{"RowanLite", 0x1401, 480, 0, 0, "0664", 0x2401},
    ControllerModel{"Maple", 0x1601, 480, 511, 0, "0163", 0x2601},
    ControllerModel{"Birch", 0x1701, 480, 0, 0, "0120", 0x2701},
    ControllerModel{"RowanLitePlus", 0x1801, 480, 1, 503, "0120", 0x2801},
    ControllerModel{"BirchPro", 0x1901, 518, 534, 0, "0110", 0x2901},
    // A controller of the embedded list of unsupported ones: the host sends it nothing.
    ControllerModel{"Unsupported", 0x1501, 0, 0, 0, "0100"},
};

}  // namespace

std::span<const ControllerModel> ControllerModels() { return simulatedModels; }

const ControllerModel& FindControllerModel(std::string_view name) {
    const auto found =
        std::find_if(simulatedModels.begin(), simulatedModels.end(), [name](const auto& m) { return m.Name == name; });
    if (found == simulatedModels.end())
        throw std::invalid_argument("no simulated controller model is called \"" + std::string(name) + "\"");
    return *found;
}

}  // namespace Dravin::Simulator::Controllers
