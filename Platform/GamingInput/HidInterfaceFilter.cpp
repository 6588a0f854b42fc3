/*
 * Reads a device filter made of Property:=Value conditions joined by AND, and tests HID interfaces
 * against it. Parse fills an optional field for each property it finds and throws for anything it
 * does not understand; Selects then checks only the fields that were set. A property given twice
 * keeps its last value.
 */
#include "Platform/GamingInput/HidInterfaceFilter.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <stdexcept>
#include <string_view>

namespace Dravin::Platform::GamingInput {

namespace {

std::string_view hidFilterTrim(std::string_view text) {
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.remove_suffix(1);
    return text;
}

// Works byte by byte and keeps the length, so a position found in the result is valid in the
// original text too.
std::string hidFilterUpper(std::string_view text) {
    std::string upper(text);
    std::transform(upper.begin(), upper.end(), upper.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return upper;
}

std::uint16_t hidFilterId(std::string_view value, const std::string& aqs) {
    unsigned number = 0;
    const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), number);
    // The whole value must be a number: "14975" gives 0x3A7F, while "0x3A7F" stops at the x and is
    // refused, as are an empty value and 65536.
    if (error != std::errc{} || end != value.data() + value.size() || number > 0xFFFF) {
        throw std::invalid_argument("the device filter \"" + aqs + "\" has \"" + std::string(value) +
                                    "\" where a decimal id from 0 to 65535 belongs");
    }
    return static_cast<std::uint16_t>(number);
}

}  // namespace

HidInterfaceFilter HidInterfaceFilter::Parse(const std::string& aqs) {
    HidInterfaceFilter filter;
    std::string_view rest = aqs;
    while (true) {
        const auto upper = hidFilterUpper(rest);
        // Searched in the uppercase copy, so " and " joins conditions as well; property names
        // below must match in case.
        const auto joint = upper.find(" AND ");
        const auto condition = hidFilterTrim(rest.substr(0, joint));
        const auto op = condition.find(":=");
        // An empty filter, or one that ends in " AND ", leaves an empty condition and is refused
        // here.
        if (op == std::string_view::npos) {
            throw std::invalid_argument("the device filter \"" + aqs + "\" has \"" + std::string(condition) +
                                        "\", which is not of the form Property:=Value");
        }
        const auto property = hidFilterTrim(condition.substr(0, op));
        const auto value = hidFilterTrim(condition.substr(op + 2));
        if (property == "System.Devices.InterfaceClassGuid") {
            // The length check keeps a lone quote from serving as both ends, which would make
            // size() - 2 wrap around.
            if (value.size() < 2 || value.front() != '"' || value.back() != '"') {
                throw std::invalid_argument("the device filter \"" + aqs +
                                            "\" gives the interface class without double quotes");
            }
            filter.classGuid_ = hidFilterUpper(value.substr(1, value.size() - 2));
        } else if (property == "System.DeviceInterface.Hid.VendorId") {
            filter.vendorId_ = hidFilterId(value, aqs);
        } else if (property == "System.DeviceInterface.Hid.ProductId") {
            filter.productId_ = hidFilterId(value, aqs);
        } else {
            throw std::invalid_argument("the device filter \"" + aqs + "\" asks for the property \"" +
                                        std::string(property) + "\", which a HID interface watcher does not know");
        }
        if (joint == std::string::npos) break;
        // Skips the five characters of " AND ".
        rest.remove_prefix(joint + 5);
    }
    return filter;
}

// A property left unset matches everything: with only vendor 14975 given, each product of that
// vendor is selected. A class other than HidClassGuid selects nothing.
bool HidInterfaceFilter::Selects(const HidInterface& hid) const {
    if (classGuid_ && *classGuid_ != HidClassGuid) return false;
    if (vendorId_ && *vendorId_ != hid.VendorId) return false;
    return !productId_ || *productId_ == hid.ProductId;
}

}  // namespace Dravin::Platform::GamingInput
