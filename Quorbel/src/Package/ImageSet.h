#pragma once

#include <cstdint>
#include <vector>

namespace Quorbel::Package {

// The images of one flash layout taken from a package. The triple layout uses only headImage,
// appImage and imageHeaderWord.
struct ImageSet {
    std::vector<std::uint8_t> headImage;
    std::vector<std::uint8_t> shiftedHeadImage;
    std::vector<std::uint8_t> appImage;
    // From the image header; 0: the set is empty.
    std::uint32_t imageHeaderWord = 0;
    // The image's split point: where its application slot begins.
    std::uint32_t slotAddress = 0;

    bool empty() const { return imageHeaderWord == 0; }
};

}  // namespace Quorbel::Package
