#pragma once

#include "Package/FirmwareImageState.h"
#include "Package/ScrambledPiece.h"

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace Quorbel::Package {

// Checks a package file and takes it apart into the package state of its layout. Every offset
// and length read from the file is checked against the bytes it points into before use; a
// package that fails any check, or whose flash images do not match the CRCs its directory
// records, is refused as a whole. The entries' data may not add up to more than the file, so
// that entries pointing at the same bytes over and over cannot make a small file cost
// unbounded work.
class PackageLoader {
public:
    static constexpr int SingleLayoutRefusal = 87;
    static constexpr int TripleLayoutRefusal = -8;  // QB_ERROR_INVALID_PARAMS

    explicit PackageLoader(FirmwareImageState& state) : state_(state) {}

    // 0, or the layout's refusal. Running out of memory raises std::bad_alloc.
    int load(std::span<const std::uint8_t> file);

private:
    using Entry = Piece<80>;

    void parsePackage(std::span<const std::uint8_t> file);
    void clearState();
    std::vector<Entry> readDirectory(std::span<const std::uint8_t> file) const;
    void takeKeyBlock(std::span<const std::uint8_t> file, const std::vector<Entry>& directory);
    // The entry's copy with its address-keyed region descrambled, and whether its data CRC holds.
    std::pair<std::vector<std::uint8_t>, bool> copyKeyedData(std::span<const std::uint8_t> file, const Entry& entry);
    void takeAuthRecord(std::span<const std::uint8_t> file, const Entry& entry);
    void takeConfiguration(std::span<const std::uint8_t> file, const Entry& entry);
    void takeFlashImage(std::span<const std::uint8_t> file, const Entry& entry);
    void charge(std::span<const std::uint8_t> file, std::uint64_t length);

    FirmwareImageState& state_;
    // Bytes of entry data taken so far.
    std::uint64_t taken_ = 0;
};

}  // namespace Quorbel::Package
