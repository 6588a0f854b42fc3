#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

namespace Dravin::Tools::PackageBuilder {

// Changes one field of a built package in its plain form and seals the package again around
// the change, so that a test can damage exactly one thing: an edit of an image's header also
// renews the image's CRC in the directory, the directory CRC and the header CRC. With
// Crc::Keep the CRC that covers the edited piece stays as it was.
class PackageEditor {
public:
    using Edit = std::function<void(std::span<std::uint8_t> plain)>;
    enum class Crc { Reseal, Keep };

    explicit PackageEditor(std::vector<std::uint8_t> package);

    PackageEditor& header(const Edit& edit, Crc crc = Crc::Reseal);
    PackageEditor& directoryEntry(std::size_t entry, const Edit& edit, Crc crc = Crc::Reseal);
    // The entry's data as stored (not scrambled by address); its data CRC follows.
    PackageEditor& entryData(std::size_t entry, const Edit& edit, Crc crc = Crc::Reseal);
    PackageEditor& imageHeader(std::size_t entry, const Edit& edit, Crc crc = Crc::Reseal);
    PackageEditor& fileEntry(std::size_t entry, std::size_t index, const Edit& edit, Crc crc = Crc::Reseal);
    // Renews an entry's data CRC as the loader computes it; then the directory CRC and header CRC.
    PackageEditor& resealDataCrc(std::size_t entry);

    // The index of the nth directory entry of `type`; raises std::out_of_range when there is none.
    std::size_t find(std::uint8_t type, std::size_t nth = 0) const;
    std::uint16_t firmwareKey() const;
    const std::vector<std::uint8_t>& bytes() const { return bytes_; }

private:
    std::span<std::uint8_t> entryBytes(std::size_t entry);
    std::span<std::uint8_t> dataOf(std::size_t entry);
    void editScrambled(std::span<std::uint8_t> stored, const Edit& edit, bool resealOwnCrc);
    void resealDirectory();

    std::vector<std::uint8_t> bytes_;
};

}  // namespace Dravin::Tools::PackageBuilder
