#include "Core/Profile/Templates/BirchPro/RgbProfileInfo.h"

#include "Core/Architecture/Basic/Exceptions.h"

#include <fmt/format.h>

namespace Dravin::Profile::Templates::BirchPro {

void RgbProfileInfo::Parse() {
    // The reserve bytes are read as far as they exist, so a short image would otherwise
    // parse and write back short.
    const auto available = static_cast<std::int64_t>(RawData ? RawData->size() : 0) - Cursor;
    if (RawData && available < GetPacketLength()) {
        throw Architecture::Basic::IndexOutOfRangeException(fmt::format(
            "the light image needs {} bytes from position {}, but the data holds only {}", GetPacketLength(), Cursor,
            RawData->size()));
    }
    ReversibleModel::Parse();
}

}  // namespace Dravin::Profile::Templates::BirchPro
