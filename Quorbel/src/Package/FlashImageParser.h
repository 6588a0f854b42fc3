#pragma once

#include "Package/FirmwareImageState.h"
#include "Package/ScrambledPiece.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace Quorbel::Package {

// Takes one flash image of a package apart into the image sets of the state's layout: the
// image header, then the file entries up to the one marked last. Raises PackageRefused for an
// image that fails a check or whose offsets and lengths leave it.
class FlashImageParser {
public:
    explicit FlashImageParser(FirmwareImageState& state) : state_(state) {}

    void parse(std::span<const std::uint8_t> image);

private:
    struct Walk {
        std::span<const std::uint8_t> image;
        std::uint8_t pageUnit = 0;
        std::uint32_t headerWord = 0;
        // Sets whose "app_dir_head" this image has filled.
        std::array<bool, FirmwareImageState::SingleLayoutSets> headSeen{};
    };

    void copyTexts(std::span<const std::uint8_t> image);
    void takeIsdConfig(const Walk& walk, const Piece<32>& entry);
    void takeHead(Walk& walk, std::size_t index, const Piece<32>& entry, std::string_view name);
    // False when the entry ends the image: a head of another kind than the triple layout's.
    bool takeHeadTriple(const Walk& walk, std::size_t index, const Piece<32>& entry, std::string_view name);
    // The split point of a directory head, checked to lie behind the head entry and inside the image.
    std::uint32_t splitPointOf(const Walk& walk, std::size_t index, const Piece<32>& entry) const;

    FirmwareImageState& state_;
};

}  // namespace Quorbel::Package
