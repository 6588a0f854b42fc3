#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace Dravin::Simulator::BootCode {

// What a controller tells about its flash in the device-information reply.
struct DeviceLayout {
    struct DirectoryEntry {
        std::string name;  // at most 15 characters
        std::uint32_t address = 0;
        std::uint16_t kind = 0xFFFF;
    };

    static constexpr std::size_t MaxEntries = 7;
    static constexpr std::size_t StoredInfoSize = 32 + MaxEntries * 32;

    std::string vid = "3A7F";         // up to 4 characters
    std::string pid = "QB-BOOT-SIM";  // up to 16 characters
    std::uint32_t pageSize = 4096;    // a multiple of 256
    std::vector<DirectoryEntry> directory{{"app_dir_head", 0x20000, 0xFFFF}, {"app_dir_head2", 0x60000, 0xFFFF}};
    std::uint8_t directoryMode = 1;
    std::uint8_t addressMode = 0;

    // The flash header and the seven directory entries as the controller stores them: each
    // piece scrambled on its own with `headerSeed`, the header's text fields readable as they
    // are stored.
    std::array<std::uint8_t, StoredInfoSize> storedInfo(std::uint16_t headerSeed) const;
};

}  // namespace Dravin::Simulator::BootCode
