#pragma once

#include "Platform/GamingInput/HidInterface.h"

#include <cstdint>
#include <optional>
#include <string>

namespace Dravin::Platform::GamingInput {

// The part of the platform's query syntax a watcher of HID interfaces is given: conditions
// of the form Property:=Value joined by AND, on the interface class (a GUID in braces and
// double quotes) and the HID vendor and product ids (decimal).
class HidInterfaceFilter {
public:
    // The HID interface class.
    static constexpr const char* HidClassGuid = "{4D1E55B2-F16F-11CF-88CB-001111000030}";

    // Throws std::invalid_argument saying what it could not read.
    static HidInterfaceFilter Parse(const std::string& aqs);

    bool Selects(const HidInterface& hid) const;

private:
    std::optional<std::string> classGuid_;
    std::optional<std::uint16_t> vendorId_;
    std::optional<std::uint16_t> productId_;
};

}  // namespace Dravin::Platform::GamingInput
