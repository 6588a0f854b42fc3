#pragma once

#include <cstdint>

namespace Dravin::Platform::AppModel {

// The four-part version of an installed package.
struct PackageVersion {
    std::uint16_t Major = 0;
    std::uint16_t Minor = 0;
    std::uint16_t Build = 0;
    std::uint16_t Revision = 0;

    bool operator==(const PackageVersion&) const = default;
};

}  // namespace Dravin::Platform::AppModel
