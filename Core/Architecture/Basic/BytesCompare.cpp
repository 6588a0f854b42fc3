/*
 * Finds the range in which two equally long byte arrays differ, scanning once from each end.
 */
#include "Core/Architecture/Basic/BytesCompare.h"

namespace Dravin::Architecture::Basic {

CompareResult BytesCompare::Diff(std::span<const std::uint8_t> a, std::span<const std::uint8_t> b) {
    CompareResult result{0, static_cast<std::int32_t>(a.size()) - 1};
    if (a.empty() || a.size() != b.size()) return result;

    for (std::size_t i = 0; i < a.size(); ++i) {
        if (a[i] != b[i]) {
            result.StartDiffIndex = static_cast<std::int32_t>(i);
            break;
        }
    }
    // The test comes before the decrement, so index 0 is still compared and the unsigned counter
    // ends the loop without wrapping.
    for (std::size_t i = a.size(); i-- > 0;) {
        if (a[i] != b[i]) {
            result.EndDiffIndex = static_cast<std::int32_t>(i);
            break;
        }
    }
    return result;
}

}  // namespace Dravin::Architecture::Basic
