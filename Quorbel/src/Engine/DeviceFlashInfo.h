#pragma once

#include "Protocol/BlockLayout.h"
#include "Protocol/CommandBlocks.h"

#include <cstdint>
#include <optional>

namespace Quorbel::Engine {

// What a controller's device-information reply tells of its flash: the page size, where its
// two application directory heads lie, and which of them receives the slot image.
struct DeviceFlashInfo {
    std::uint32_t pageSize = 0;
    std::uint32_t appDirHeadAddress = 0;
    std::uint32_t appDirHead2Address = 0;
    std::uint8_t directoryMode = 0;

    // None when the reply is not a valid block or its flash header fails its CRC.
    static std::optional<DeviceFlashInfo> decode(const Protocol::CommandBlocks& blocks,
                                                 const Protocol::BlockLayout::Block& reply, std::uint16_t headerSeed);
    // The triple layout also needs an "app_dir_head" of the triple kind; it ignores the address mode.
    static std::optional<DeviceFlashInfo> decodeTriple(const Protocol::CommandBlocks& blocks,
                                                       const Protocol::BlockLayout::Block& reply,
                                                       std::uint16_t headerSeed);
};

}  // namespace Quorbel::Engine
