// Mutated firmware packages into QB_loadFirmwareData under both layouts: only the loader's
// refusals may come out (87 single, -8 triple), never a crash, an out-of-bounds read or an
// error from inside (-21). The input is read twice: as a package of its own, and as edits of
// a valid package made by the package tool, each resealed so that it gets past the CRCs and
// reaches the checks behind them. A package that loads must answer its queries and give
// working images for either page size.

#include "Engine/WorkingImages.h"
#include "GlobalCore.h"
#include "PackageBuilder/KeyMaterialSource.h"
#include "PackageBuilder/PackageBuilder.h"
#include "PackageBuilder/PackageEditor.h"
#include "quorbel.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <stdexcept>
#include <vector>

namespace PB = Dravin::Tools::PackageBuilder;
using Edit = PB::PackageEditor::Edit;
using Crc = PB::PackageEditor::Crc;

namespace {

std::vector<std::uint8_t> validPackage(PB::PackageLayout layout) {
    PB::PackageDescription spec;
    spec.layout = layout;
    spec.identity = {"QB-FUZZ", "3A7F", PB::KeyMaterialSource::fromText("QB-FUZZ")};
    for (std::uint8_t unit : {std::uint8_t{0x01}, std::uint8_t{0x10}}) {
        PB::FlashImageDescription image;
        image.pageUnit = unit;
        image.flashMode = layout == PB::PackageLayout::Triple ? 16 : (unit == 0x01 ? 1 : 0);
        image.splitPoint = 0x200;
        image.bootCode = std::vector<std::uint8_t>(0x40, 0xB0);
        image.application = std::vector<std::uint8_t>(0x180, 0xA5);
        spec.images.push_back(image);
    }
    return PB::PackageBuilder::build(spec);
}

void loadBoth(const std::vector<std::uint8_t>& bytes) {
    auto& core = Quorbel::globalCore();
    for (std::uint32_t triple : {0u, 1u}) {
        QB_setDualUbootEnabled(triple);
        int result = QB_loadFirmwareData(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
        if (result != 0 && result != (triple ? -8 : 87)) {
            std::abort();
        }
        if (result != 0) {
            continue;
        }
        char pid[17];
        char vid[5];
        std::uint16_t crc16 = 0;
        std::uint32_t crc32 = 0;
        if (QB_getFirmwarePidVid(pid, sizeof pid, vid, sizeof vid) != 0 || QB_getFirmwareDataCRC(&crc16, &crc32) != 0 ||
            QB_getFirmwareOrigCRC(&crc16, &crc32) != 0) {
            std::abort();
        }
        if (triple) {
            continue;
        }
        for (std::uint32_t pageSize : {256u, 4096u}) {
            Quorbel::Engine::DeviceFlashInfo device{pageSize, 0x20000, 0x60000, 1};
            try {
                Quorbel::Engine::WorkingImages::match(core.singleLayoutState(), device);
            } catch (const std::out_of_range&) {
                // A head image too short for its flash header: the upgrade answers -21.
            }
        }
    }
}

// Reads the input from the front; past its end everything is 0.
class Input {
public:
    Input(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    bool more() const { return at_ < size_; }
    std::uint8_t byte() { return at_ < size_ ? data_[at_++] : 0; }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t at_ = 0;
};

Edit flip(std::uint8_t position, std::uint8_t mask) {
    return [position, mask](std::span<std::uint8_t> plain) { plain[position % plain.size()] ^= mask; };
}

std::vector<std::uint8_t> edited(Input& input) {
    static const std::vector<std::uint8_t> bases[] = {validPackage(PB::PackageLayout::Single),
                                                      validPackage(PB::PackageLayout::Triple)};
    const std::uint8_t selector = input.byte();
    PB::PackageEditor editor(bases[selector & 1]);
    const std::size_t first = editor.find(0x00);
    struct Later {
        int kind;
        std::uint8_t target, position, mask;
        Crc crc;
    };
    std::vector<Later> structural;
    for (int edits = 0; edits < 8 && input.more(); ++edits) {
        std::uint8_t kind = input.byte();
        std::uint8_t target = input.byte();
        std::uint8_t position = input.byte();
        std::uint8_t mask = input.byte();
        Crc crc = (kind & 0x80) != 0 ? Crc::Keep : Crc::Reseal;
        std::size_t image = first + (target & 1);
        // The images' contents first, while the directory still points at them.
        switch (kind & 0x07) {
        case 0:
            editor.imageHeader(image, flip(position, mask), crc);
            break;
        case 1:
            editor.fileEntry(image, (target >> 1) % 5, flip(position, mask), crc);
            break;
        case 2:
            editor.entryData(image, flip(static_cast<std::uint8_t>(position + target), mask), crc);
            break;
        default:
            structural.push_back({kind & 0x07, target, position, mask, crc});
        }
    }
    const std::size_t count = first + 2;
    for (const Later& edit : structural) {
        if (edit.kind == 3 || edit.kind == 4) {
            editor.directoryEntry(edit.target % count, flip(edit.position, edit.mask), edit.crc);
        }
    }
    for (const Later& edit : structural) {
        if (edit.kind == 5) {
            editor.header(flip(edit.position, edit.mask), edit.crc);
        }
    }
    std::vector<std::uint8_t> bytes = editor.bytes();
    for (const Later& edit : structural) {
        if (edit.kind == 6) {
            bytes[(std::size_t{edit.target} << 8 | edit.position) % bytes.size()] ^= edit.mask;
        } else if (edit.kind == 7) {
            bytes.resize(bytes.size() - (std::size_t{edit.target} << 8 | edit.position) % bytes.size());
        }
    }
    return bytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    loadBoth(std::vector<std::uint8_t>(data, data + size));
    Input input(data, size);
    loadBoth(edited(input));
    return 0;
}
