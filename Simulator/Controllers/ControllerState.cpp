/*
 * Turns the version text a controller holds into the numeric record, reading its digits in base
 * 16.
 */
#include "Simulator/Controllers/ControllerState.h"

namespace Dravin::Simulator::Controllers {

Platform::Accessory::GameControllerVersionInfo ControllerState::FirmwareVersion() const {
    std::uint16_t build = 0;
    for (const char digit : FirmwareDigits) {
        const bool decimal = digit >= '0' && digit <= '9';
        // Setting bit 0x20 folds letter case, so B and b both give 11.
        build = static_cast<std::uint16_t>(build * 16 + (decimal ? digit - '0' : (digit | 0x20) - 'a' + 10));
    }
    return {.Major = 0, .Minor = 0, .Build = build, .Revision = 0};
}

}  // namespace Dravin::Simulator::Controllers
