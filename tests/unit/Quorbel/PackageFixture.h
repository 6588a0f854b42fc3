#pragma once

#include "PackageBuilder/FlashImageBuilder.h"
#include "PackageBuilder/KeyMaterialSource.h"
#include "PackageBuilder/PackageBuilder.h"
#include "PackageBuilder/PackageEditor.h"
#include "quorbel.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace Quorbel::Testing {

namespace PB = Dravin::Tools::PackageBuilder;

inline constexpr const char* TestPid = "QB-TEST-PAD";
inline constexpr const char* TestVid = "3A7F";

struct ImageOptions {
    std::uint8_t pageUnit = 0x10;
    std::uint32_t flashMode = 0;  // the triple layout always takes 16
    std::uint32_t splitPoint = 0x1000;
    std::size_t applicationSize = 0x2400;
};

std::vector<std::uint8_t> pattern(std::size_t length, std::uint8_t seed);

// A package of one flash image with made-up boot code and application, with or without key.
PB::PackageDescription packageDescription(PB::PackageLayout layout, ImageOptions options = {}, bool withKey = true);
// The flash image the builder lays out for the description's image `index`.
std::vector<std::uint8_t> flashImageOf(const PB::PackageDescription& description, std::size_t index = 0);

// Selects the package's layout and loads it through the exported function.
int loadPackage(PB::PackageLayout layout, const std::vector<std::uint8_t>& package);

}  // namespace Quorbel::Testing
