/*
 * Tests the package loader from the outside. The fixture helpers build a package, PackageEditor
 * changes chosen fields in it, the exported functions load it, and the core's image state is then
 * compared with the flash image that the builder lays out from the same description. The two
 * layouts keep separate states and refuse with different codes, so many tests run once for each.
 * Further tests feed the configuration text parser directly and load the sample packages made by
 * the build.
 */
#include "HostHarness.h"
#include "PackageFixture.h"
#include "VirtualTime.h"

#include "Checksums/Crc.h"
#include "Package/ImageSetTable.h"
#include "Package/IsdConfigText.h"
#include "Package/PackageFormat.h"
#include "Package/ScrambledPiece.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>

using namespace Quorbel::Testing;
namespace F = Quorbel::Package::PackageFormat;
namespace D = F::DirectoryEntry;
namespace E = F::FileEntry;
using Layout = PB::PackageLayout;
using Crc = PB::PackageEditor::Crc;
using Plain = std::span<std::uint8_t>;

namespace {

// The sum is formed in 64 bits and cast back to the field's type, so a negative delta also works
// on an unsigned field: -3 shortens a length by 3.
template <typename Field>
void add(Plain plain, std::int64_t delta) {
    Field::write(plain, static_cast<typename Field::Type>(Field::read(plain) + delta));
}

void setName(Plain entry, std::string_view name) {
    auto field = E::Name::in(entry);
    // The field is cleared first, or the end of a longer old name would stay behind the new one.
    // The name must fit the field; nothing here cuts it.
    std::fill(field.begin(), field.end(), 0);
    std::copy(name.begin(), name.end(), field.begin());
}

// File entries are 32 bytes long and stored scrambled, so their fields can be read only after this
// step.
Quorbel::Package::Piece<32> plainEntry(std::span<const std::uint8_t> image, std::size_t index) {
    return Quorbel::Package::descrambledPiece<32>(image.subspan(E::offsetOf(index)), Quorbel::Product::HeaderSeed);
}

// Gives each test a fresh core, so no package from an earlier test is loaded when it starts. host_
// is declared last because its platform is built on time_ and record_.
class PackageLoading : public ::testing::Test {
protected:
    Quorbel::Package::FirmwareImageState& state(Layout layout) {
        return layout == Layout::Single ? host_.core().singleLayoutState() : host_.core().tripleLayoutState();
    }
    // The code depends on the layout alone: each kind of damage tried below gives 87 in the single
    // layout and -8 in the triple one.
    int refusalOf(Layout layout) const { return layout == Layout::Single ? 87 : -8; }

    VirtualTime time_;
    PlatformRecord record_;
    HostHarness host_{std::make_unique<VirtualPlatform>(time_, record_)};
};

}  // namespace

TEST_F(PackageLoading, BothLayoutsLoadWithTheirIdentityKeyAndChecksums) {
    // The order matters: while the single layout is tested, no triple package has been loaded yet,
    // which the check at the end of the loop relies on.
    for (Layout layout : {Layout::Single, Layout::Triple}) {
        for (bool withKey : {true, false}) {
            SCOPED_TRACE(testing::Message() << (layout == Layout::Single ? "single" : "triple")
                                            << (withKey ? " with key" : " without key"));
            auto spec = packageDescription(layout, {}, withKey);
            auto package = PB::PackageBuilder::build(spec);
            ASSERT_EQ(loadPackage(layout, package), 0);
            const auto& loaded = state(layout);
            EXPECT_TRUE(loaded.firmwareLoaded);
            EXPECT_EQ(loaded.firmwareKey, PB::KeyMaterialSource::firmwareKeyOf(spec.identity));
            // Key 0 stands for a package without key, so one with key must give another value.
            EXPECT_EQ(loaded.firmwareKey != 0, withKey);

            std::array<char, 20> pid;
            std::array<char, 8> vid;
            // Filling with 'x' shows how far the call writes.
            pid.fill('x');
            vid.fill('x');
            ASSERT_EQ(QB_getFirmwarePidVid(pid.data(), 20, vid.data(), 8), 0);
            // Of the 20 bytes 17 are written: the 11 characters of TestPid, zeros up to 16 and a
            // terminator; three x remain. The vid takes 4 + 1 of its 8 bytes.
            EXPECT_EQ(std::string(pid.data(), 20), std::string(TestPid) + std::string(17 - 11, '\0') + "xxx");
            EXPECT_EQ(std::string(vid.data(), 8), std::string("3A7F\0xxx", 8));
            pid.fill('x');
            vid.fill('x');
            // Sizes of exactly 16 and 4 leave no room for a terminator. The call still succeeds,
            // and the byte behind each field stays x.
            ASSERT_EQ(QB_getFirmwarePidVid(pid.data(), 16, vid.data(), 4), 0);
            EXPECT_EQ(std::string(pid.data(), 17), std::string(TestPid) + std::string(5, '\0') + "x")
                << "no terminator";
            EXPECT_EQ(std::string(vid.data(), 5), "3A7Fx");

            std::uint16_t crc16 = 0;
            std::uint32_t crc32 = 0;
            ASSERT_EQ(QB_getFirmwareDataCRC(&crc16, &crc32), 0);
            // This pair covers the package file as it was loaded; the pair fetched further down
            // covers the flash image as the builder lays it out.
            EXPECT_EQ(crc16, Quorbel::Checksums::crc16(package));
            EXPECT_EQ(crc32, Quorbel::Checksums::qbCrc32(package));
            EXPECT_EQ(QB_getFirmwareDataCRC(nullptr, nullptr), 0);
            auto image = flashImageOf(spec);
            ASSERT_EQ(QB_getFirmwareOrigCRC(&crc16, &crc32), 0);
            EXPECT_EQ(crc16, Quorbel::Checksums::crc16(image));
            EXPECT_EQ(crc32, Quorbel::Checksums::qbCrc32(image));

            // 4096-byte pages: set 1 in both layouts (in the single one, of flash mode 0).
            const std::size_t setIndex = 1;
            const auto& set = loaded.imageSets[setIndex];
            const std::uint32_t split = spec.images[0].splitPoint;
            // With the default split point of 0x1000 the head image is the first 4096 bytes and
            // the application image the rest.
            EXPECT_EQ(set.headImage, std::vector<std::uint8_t>(image.begin(), image.begin() + split));
            EXPECT_EQ(set.appImage, std::vector<std::uint8_t>(image.begin() + split, image.end()));
            EXPECT_EQ(set.imageHeaderWord, spec.images[0].imageHeaderWord);
            EXPECT_EQ(loaded.tripleUboot, layout == Layout::Triple);
            EXPECT_EQ(loaded.packageFlashMode, layout == Layout::Single ? 0u : 16u);
            for (std::size_t other = 0; other < loaded.imageSets.size(); ++other) {
                EXPECT_EQ(loaded.imageSets[other].empty(), other != setIndex) << other;
            }

            if (layout == Layout::Single) {
                // The getters answer for the selected layout, so switching the flag alone makes
                // them fail although the single package is still loaded. The next loadPackage sets
                // the flag again.
                QB_setDualUbootEnabled(1);
                EXPECT_EQ(QB_getFirmwareDataCRC(&crc16, &crc32), -18) << "the other layout holds no package";
            }
        }
    }
}

TEST_F(PackageLoading, RefusesEveryDamagedFieldWithTheLayoutsCode) {
    using Damage = std::function<void(std::vector<std::uint8_t>&)>;
    // Turns a change made through the editor into one on raw bytes, so that it can stand in the
    // same table as the plain cuts of the file.
    auto edit = [](std::function<void(PB::PackageEditor&)> change) -> Damage {
        return [change](std::vector<std::uint8_t>& bytes) {
            PB::PackageEditor editor(bytes);
            change(editor);
            bytes = editor.bytes();
        };
    };
    struct Case {
        const char* name;
        Damage damage;
        // True keeps the case out of the triple layout's run.
        bool singleOnly = false;
    };
    // Directory positions of these two entries, the same in both layouts; the image's position
    // differs and is looked up by type.
    const std::size_t tail = 0, auth = 1;
    // The image follows the authentication record, and in the triple layout the configuration.
    auto image = [](PB::PackageEditor& e) { return e.find(D::FlashImageType); };
    // The editor renews the checksums over a changed field, so a load gets as far as the check in
    // question; with Crc::Keep the mismatch is itself the damage. The split points come from the
    // default image: 0x3401 is one more than 0x1000 + 0x2400, and 150 lies inside file entry 3,
    // which takes bytes 128 to 159.
    const Case cases[] = {
        {"a file of 512 bytes", [](auto& b) { b.resize(512); }},
        {"a truncated file", [](auto& b) { b.erase(b.end() - 100, b.end()); }},
        {"a total length one more than the file", edit([](auto& e) {
             auto size = e.bytes().size();
             e.header([&](Plain h) { F::Header::TotalLength::write(h, static_cast<std::uint32_t>(size + 1)); });
         })},
        {"format version 5", edit([](auto& e) { e.header([](Plain h) { F::Header::FormatVersion::write(h, 5); }); })},
        {"a wrong header CRC", edit([](auto& e) { e.header([](Plain h) { h[40] ^= 1; }, Crc::Keep); })},
        {"a wrong directory CRC", edit([](auto& e) { e.header([](Plain h) { add<F::Header::DirectoryCrc>(h, 1); }); })},
        {"a directory beyond the file",
         edit([](auto& e) { e.header([](Plain h) { F::Header::EntryCount::write(h, 0xFFFF); }); })},
        {"tail.bin with wrong tags but a good CRC",
         edit([&](auto& e) { e.entryData(tail, [](Plain t) { add<F::TailBlock::Tag32>(t, 1); }); })},
        {"tail.bin with a wrong CRC", edit([&](auto& e) { e.entryData(tail, [](Plain t) { t[3] ^= 0x40; }); })},
        {"tail.bin beyond the file", edit([&](auto& e) {
             auto size = static_cast<std::uint32_t>(e.bytes().size());
             // Just 63 bytes of the file are left from this offset on, too few for the block.
             e.directoryEntry(tail, [&](Plain d) { D::DataOffset::write(d, size - 63); });
         })},
        {"an authentication entry whose CRC does not match",
         edit([&](auto& e) { e.directoryEntry(auth, [](Plain d) { add<D::DataCrc>(d, 1); }); })},
        {"an authentication record of 143 bytes", edit([&](auto& e) {
             e.directoryEntry(auth, [](Plain d) {
                 // The three lengths go down together and the data CRC is renewed afterwards, so
                 // copy and region still agree with the data and the record's length is the one
                 // thing wrong.
                 D::DataLength::write(d, 143);
                 D::CopyLength::write(d, 143);
                 D::RegionLength::write(d, 143);
             });
             e.resealDataCrc(auth);
         })},
        {"an authentication copy shorter than its data",
         edit([&](auto& e) { e.directoryEntry(auth, [](Plain d) { D::CopyLength::write(d, 100); }); })},
        {"an authentication copy far beyond the file",
         edit([&](auto& e) { e.directoryEntry(auth, [](Plain d) { D::CopyLength::write(d, 0xFFFFFFF0); }); })},
        {"a keyed region beyond the copy",
         edit([&](auto& e) { e.directoryEntry(auth, [](Plain d) { D::RegionStart::write(d, 100); }); })},
        {"image header format 1",
         edit([&](auto& e) { e.imageHeader(image(e), [](Plain h) { F::ImageHeader::Format::write(h, 1); }); })},
        {"a wrong image header CRC", edit([&](auto& e) {
             e.imageHeader(
                 image(e), [](Plain h) { h[9] ^= 1; }, Crc::Keep);
         })},
        {"an unknown page unit",
         edit([&](auto& e) { e.imageHeader(image(e), [](Plain h) { F::ImageHeader::PageUnit::write(h, 2); }); })},
        {"a damaged application byte", edit([&](auto& e) {
             // Byte 0x1800 lies beyond the split point of 0x1000, in the application. The old CRC
             // is kept, so the load has to notice a change in that part too.
             e.entryData(
                 image(e), [](Plain data) { data[0x1800] ^= 0x10; }, Crc::Keep);
         })},
        {"an image beyond the end of the file",
         edit([&](auto& e) { e.directoryEntry(image(e), [](Plain d) { add<D::DataLength>(d, 1); }); })},
        {"an image offset past the end", edit([&](auto& e) {
             auto size = static_cast<std::uint32_t>(e.bytes().size());
             // The offset equals the file size, the first position with no byte behind it.
             e.directoryEntry(image(e), [&](Plain d) { D::DataOffset::write(d, size); });
         })},
        {"an image whose offset and length wrap 32 bits", edit([&](auto& e) {
             e.directoryEntry(image(e), [](Plain d) {
                 // 0xFFFFFF00 + 0x200 is 0x100 in 32 bits, which would pass a simple comparison of
                 // the end with the file size.
                 D::DataOffset::write(d, 0xFFFFFF00);
                 D::DataLength::write(d, 0x200);
             });
         })},
        {"a wrong file entry CRC", edit([&](auto& e) {
             e.fileEntry(
                 image(e), 1, [](Plain f) { f[20] ^= 1; }, Crc::Keep);
         })},
        {"file entries without a last mark",
         edit([&](auto& e) { e.fileEntry(image(e), 4, [](Plain f) { E::Last::write(f, 0); }); })},
        {"a split point beyond the image",
         edit([&](auto& e) { e.fileEntry(image(e), 3, [](Plain f) { E::HeadAddress::write(f, 0x3401); }); })},
        {"a split point inside the head entry",
         edit([&](auto& e) { e.fileEntry(image(e), 3, [](Plain f) { E::HeadAddress::write(f, 150); }); })},
        {"isd_config.ini ending before its flash mode",
         edit([&](auto& e) { e.fileEntry(image(e), 0, [](Plain f) { add<E::DataLength>(f, -3); }); })},
        {"isd_config.ini outside the image",
         edit([&](auto& e) { e.fileEntry(image(e), 0, [](Plain f) { E::DataOffset::write(f, 0xFFFFFFF0); }); })},
        {"two entries over the same image", edit([&](auto& e) {
             // The image's entry is written over the authentication entry, by way of a local copy
             // because each entry is handed out inside its own call. Both entries then carry the
             // same offset and length.
             std::array<std::uint8_t, D::Size> copy{};
             e.directoryEntry(image(e), [&](Plain d) { std::copy(d.begin(), d.end(), copy.begin()); });
             e.directoryEntry(auth, [&](Plain d) { std::copy(copy.begin(), copy.end(), d.begin()); });
         })},
        {"app_dir_head2 before its app_dir_head", edit([&](auto& e) {
             // Entries 3 and 4 hold the two heads. Their names are exchanged while the other
             // fields stay, so the second head comes before the one it belongs to.
             e.fileEntry(image(e), 3, [](Plain f) { setName(f, E::AppDirHead2Name); });
             e.fileEntry(image(e), 4, [](Plain f) { setName(f, E::AppDirHeadName); });
         }),
         true},
    };
    for (Layout layout : {Layout::Single, Layout::Triple}) {
        const auto good = PB::PackageBuilder::build(packageDescription(layout));
        for (const Case& c : cases) {
            if (c.singleOnly && layout == Layout::Triple) {
                continue;
            }
            SCOPED_TRACE(testing::Message() << (layout == Layout::Single ? "single: " : "triple: ") << c.name);
            auto bytes = good;
            c.damage(bytes);
            // A good package goes in first, so the checks below show that a refused load also
            // drops what was loaded before: the getters then answer -18, as for a layout that
            // never had a package.
            ASSERT_EQ(loadPackage(layout, good), 0);
            EXPECT_EQ(loadPackage(layout, bytes), refusalOf(layout));
            EXPECT_FALSE(state(layout).firmwareLoaded);
            std::uint16_t crc = 0;
            EXPECT_EQ(QB_getFirmwareDataCRC(&crc, nullptr), -18);
            char pid[17];
            EXPECT_EQ(QB_getFirmwarePidVid(pid, sizeof pid, nullptr, 0), -18);
        }
    }
}

TEST_F(PackageLoading, TakesWhatAFormatAllowsBeyondTheBuildersHabits) {
    // A header alone is enough: no entries, a directory CRC of 0 for the empty directory, and a
    // total length that matches the file, which is cut to 513 bytes after the edit. One byte less
    // is refused in the damage test.
    PB::PackageEditor noEntries(PB::PackageBuilder::build(packageDescription(Layout::Single)));
    noEntries.header([](Plain h) {
        F::Header::EntryCount::write(h, 0);
        F::Header::DirectoryCrc::write(h, 0);
        F::Header::TotalLength::write(h, 513);
    });
    auto bytes = noEntries.bytes();
    bytes.resize(513);
    EXPECT_EQ(loadPackage(Layout::Single, bytes), 0) << "513 bytes pass the size test";
    EXPECT_EQ(state(Layout::Single).firmwareKey, 0) << "no tail.bin, no key";

    PB::PackageEditor version4(PB::PackageBuilder::build(packageDescription(Layout::Single)));
    // Version 4 is taken, while the damage table has version 5 refused.
    version4.header([](Plain h) { F::Header::FormatVersion::write(h, 4); });
    EXPECT_EQ(loadPackage(Layout::Single, version4.bytes()), 0);

    for (Layout layout : {Layout::Single, Layout::Triple}) {
        PB::PackageEditor noAuth(PB::PackageBuilder::build(packageDescription(layout)));
        // With another type the entry no longer counts as the authentication record. The checksums
        // it would supply then read 0, and the call still succeeds; both variables start at 1 to
        // show that they are written.
        noAuth.directoryEntry(1, [](Plain d) { D::Type::write(d, 0x77); });
        ASSERT_EQ(loadPackage(layout, noAuth.bytes()), 0);
        std::uint16_t crc16 = 1;
        std::uint32_t crc32 = 1;
        ASSERT_EQ(QB_getFirmwareOrigCRC(&crc16, &crc32), 0);
        EXPECT_EQ(crc16, 0);
        EXPECT_EQ(crc32, 0u);
    }
}

TEST_F(PackageLoading, HeadsOfOtherKindsFillNoSet) {
    struct Case {
        const char* name;
        Layout layout;
        std::function<void(PB::PackageEditor&, std::size_t image)> change;
    };
    // These edits leave the package valid, so it loads with 0. What changes is which file entries
    // count as heads, and without a fitting head no image set is filled.
    const Case cases[] = {
        {"single: heads of kind 0x1234", Layout::Single,
         [](auto& e, std::size_t i) {
             for (std::size_t head : {3u, 4u}) {
                 e.fileEntry(i, head, [](Plain f) { E::Kind::write(f, 0x1234); });
             }
         }},
        {"single: a first entry marked last that is no head", Layout::Single,
         [](auto& e, std::size_t i) { e.fileEntry(i, 0, [](Plain f) { E::Last::write(f, 1); }); }},
        {"triple: a head of the single layout's kind ends the image", Layout::Triple,
         [](auto& e, std::size_t i) {
             e.fileEntry(i, 3, [](Plain f) { E::Kind::write(f, F::HeadKind::Plain); });
             // What follows the head would be refused if it were looked at.
             e.fileEntry(i, 4, [](Plain f) { E::HeadAddress::write(f, 0xFFFFFF); });
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PB::PackageEditor editor(PB::PackageBuilder::build(packageDescription(c.layout)));
        c.change(editor, editor.find(D::FlashImageType));
        ASSERT_EQ(loadPackage(c.layout, editor.bytes()), 0);
        for (const auto& set : state(c.layout).imageSets) {
            EXPECT_TRUE(set.empty());
        }
    }
}

TEST_F(PackageLoading, RewritesTheHeadsOfTheShiftedCopyByTheTable) {
    // One expected result: the kinds and addresses that the loader gives the two heads in its
    // shifted copy, for one flash mode and page unit. Both deltas count from the split point.
    struct Cell {
        std::uint32_t flashMode;
        std::uint8_t pageUnit;
        std::uint16_t headKind, head2Kind;
        std::int64_t headDelta, head2Delta;
    };
    // The two heads move alike except in flash mode 16 with page unit 0x10, where the first goes
    // up and the second down by 0x10000. In flash mode 1 they differ in kind but not in address.
    const Cell cells[] = {
        {0, 0x01, 0xFF00, 0xFF00, -0x10000, -0x10000},  {0, 0x10, 0xFF00, 0xFF00, -0x10000, -0x10000},
        {16, 0x01, 0xFFFF, 0xFFFF, +0x10000, +0x10000}, {16, 0x10, 0xFFFF, 0xFFFF, +0x10000, -0x10000},
        {1, 0x01, 0x0FFF, 0xFFFF, -0xF000, -0xF000},    {1, 0x10, 0x0FFF, 0xFFFF, -0xF000, -0xF000},
    };
    const std::uint32_t split = 0x2000;
    for (const Cell& cell : cells) {
        SCOPED_TRACE(testing::Message() << "flash mode " << cell.flashMode << ", page unit " << int(cell.pageUnit));
        auto spec = packageDescription(Layout::Single, {cell.pageUnit, cell.flashMode, split, 0x3000});
        ASSERT_EQ(loadPackage(Layout::Single, PB::PackageBuilder::build(spec)), 0);
        EXPECT_EQ(state(Layout::Single).packageFlashMode, cell.flashMode);
        // The table is asked with a page size in bytes: unit 0x01 gives 256 and unit 0x10 gives
        // 4096.
        auto setIndex = Quorbel::Package::ImageSetTable::forDevice(cell.flashMode, cell.pageUnit * 256u);
        ASSERT_TRUE(setIndex);
        const auto& set = state(Layout::Single).imageSets[*setIndex];
        const auto image = flashImageOf(spec);
        const std::vector<std::uint8_t> head(image.begin(), image.begin() + split);

        ASSERT_EQ(set.shiftedHeadImage.size(), split);
        // Bytes 128 to 191 hold file entries 3 and 4, 32 bytes each; they are the only part of the
        // shifted copy that may differ from the head.
        EXPECT_TRUE(std::equal(head.begin(), head.begin() + 128, set.shiftedHeadImage.begin()));
        EXPECT_TRUE(std::equal(head.begin() + 192, head.end(), set.shiftedHeadImage.begin() + 192));
        for (auto [index, kind, delta] :
             {std::tuple{3, cell.headKind, cell.headDelta}, std::tuple{4, cell.head2Kind, cell.head2Delta}}) {
            auto entry = plainEntry(set.shiftedHeadImage, index);
            // The entry's CRC has to be renewed after the rewrite. The extra parentheses keep the
            // comma between the template arguments from splitting the macro's argument.
            EXPECT_TRUE((Quorbel::Package::crcHolds<E::Crc, E::CrcCovered>(entry))) << index;
            EXPECT_EQ(E::Kind::read(entry), kind) << index;
            // Addresses are taken modulo 2^32: 0x2000 - 0x10000 becomes 0xFFFF2000, 0x2000 -
            // 0xF000 becomes 0xFFFF3000, and 0x2000 + 0x10000 is 0x12000.
            EXPECT_EQ(E::DataOffset::read(entry), static_cast<std::uint32_t>(split + delta)) << index;
            EXPECT_EQ(E::HeadAddress::read(entry), static_cast<std::uint32_t>(split + delta)) << index;
        }
        if (cell.flashMode == 1) {
            // The head image gets 4096 erased bytes in front; its shifted copy does not.
            ASSERT_EQ(set.headImage.size(), 0x1000 + split);
            EXPECT_EQ(std::vector<std::uint8_t>(set.headImage.begin(), set.headImage.begin() + 0x1000),
                      std::vector<std::uint8_t>(0x1000, 0xFF));
            EXPECT_TRUE(std::equal(head.begin(), head.end(), set.headImage.begin() + 0x1000));
        } else {
            EXPECT_EQ(set.headImage, head);
        }
        EXPECT_EQ(set.appImage.size(), image.size() - split);
        // The slot address stays at the split point even in flash mode 1, where the head image is
        // 0x1000 bytes longer: 0x2000, not 0x3000.
        EXPECT_EQ(set.slotAddress, split);
    }
}

TEST_F(PackageLoading, TakesTheFlashModeAfterTheLastEoffset) {
    for (Layout layout : {Layout::Single, Layout::Triple}) {
        SCOPED_TRACE(layout == Layout::Single ? "single" : "triple");
        PB::PackageEditor editor(PB::PackageBuilder::build(packageDescription(layout)));
        const std::size_t image = editor.find(D::FlashImageType);
        std::uint32_t configOffset = 0, configLength = 0;
        editor.fileEntry(image, 0, [&](Plain f) {
            configOffset = E::DataOffset::read(f);
            configLength = E::DataLength::read(f);
            // The configuration entry grows by 12 bytes, 8 for the text EOFFSET= and 4 for the
            // value written after it.
            E::DataLength::write(f, configLength + 12);
        });
        // The first value stays in place, 0 or 16 by layout, so the new one has to differ from it
        // to show which of the two was read.
        const std::uint32_t second = layout == Layout::Single ? 1 : 5;
        editor.entryData(image, [&](Plain data) {
            const std::string text = "EOFFSET=";
            // The new text goes directly behind the old configuration, over whatever the image has
            // there, and lies inside the entry only because its length was raised before.
            std::copy(text.begin(), text.end(), data.begin() + configOffset + configLength);
            Quorbel::Basic::Field<std::uint32_t, 0>::write(data.subspan(configOffset + configLength + 8), second);
        });
        if (layout == Layout::Single) {
            ASSERT_EQ(loadPackage(layout, editor.bytes()), 0);
            EXPECT_EQ(state(layout).packageFlashMode, 1u) << "the second occurrence counts";
        } else {
            EXPECT_EQ(loadPackage(layout, editor.bytes()), -8) << "the triple layout takes only 16";
        }
    }
}

TEST_F(PackageLoading, TheTripleLayoutReadsItsConfigurationAndFlags) {
    auto withoutBoot = packageDescription(Layout::Triple);
    withoutBoot.tripleUboot = false;
    ASSERT_EQ(loadPackage(Layout::Triple, PB::PackageBuilder::build(withoutBoot)), 0);
    EXPECT_FALSE(state(Layout::Triple).tripleUboot);

    PB::PackageEditor badConfig(PB::PackageBuilder::build(packageDescription(Layout::Triple)));
    // The description leaves the boot option on, so a false flag after the load shows that the
    // damaged configuration was not used. The same mismatch on the authentication entry makes the
    // load fail.
    badConfig.directoryEntry(badConfig.find(D::ConfigurationType), [](Plain d) { add<D::DataCrc>(d, 1); });
    ASSERT_EQ(loadPackage(Layout::Triple, badConfig.bytes()), 0) << "a configuration that fails its CRC is ignored";
    EXPECT_FALSE(state(Layout::Triple).tripleUboot);

    // A single-layout package lacks the triple layout's mark in its authentication record.
    EXPECT_EQ(loadPackage(Layout::Triple, PB::PackageBuilder::build(packageDescription(Layout::Single))), -8);
}

TEST(IsdConfigText, ReadsSectionsPairsAndComments) {
    using Quorbel::Package::IsdConfigText::parseIsdConfig;
    struct Case {
        const char* text;
        std::optional<std::string> value;
    };
    // A line counts only when a newline ends it, so the YES in the text that stops without one is
    // not found. Spaces, a carriage return and comments after ; or # are removed from the value,
    // its case is kept, and the first of two equal names wins.
    const Case cases[] = {
        {"[EX_BURN_OPTIONS]\nTRIPLE_UBOOT = YES ; keep the boot code\n", "YES"},
        {"  [EX_BURN_OPTIONS]  \r\nTRIPLE_UBOOT=YES#comment\r\n", "YES"},
        {"[EX_BURN_OPTIONS]\nTRIPLE_UBOOT = yes\n", "yes"},
        {"[OTHER]\nTRIPLE_UBOOT = YES\n", std::nullopt},
        {"TRIPLE_UBOOT = YES\n[EX_BURN_OPTIONS]\n", std::nullopt},
        {"[EX_BURN_OPTIONS]\nTRIPLE_UBOOT = YES", std::nullopt},
        {"[EX_BURN_OPTIONS]\nTRIPLE_UBOOT = NO\nTRIPLE_UBOOT = YES\n", "NO"},
        {"[EX_BURN_OPTIONS]\n; TRIPLE_UBOOT = YES\n", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        auto pairs = parseIsdConfig(c.text, "EX_BURN_OPTIONS");
        auto found = pairs.find("TRIPLE_UBOOT");
        // An absent name becomes nullopt, which differs from a name with an empty value.
        EXPECT_EQ(found == pairs.end() ? std::nullopt : std::optional<std::string>(found->second), c.value);
    }
    // Without a section to choose, the pairs of all sections are returned with the section in
    // front of the name, so B from S and B from T do not collide. A stands before any section and
    // stays bare.
    auto all = parseIsdConfig("A = 1\n[S]\nB = 2\n[T]\nB = 3\n", std::nullopt);
    EXPECT_EQ(all, (Quorbel::Package::IsdConfigText::Pairs{{"A", "1"}, {"S/B", "2"}, {"T/B", "3"}}));
}

TEST_F(PackageLoading, RefusesNullDataAndNullBuffers) {
    ASSERT_EQ(loadPackage(Layout::Single, PB::PackageBuilder::build(packageDescription(Layout::Single))), 0);
    EXPECT_EQ(QB_loadFirmwareData(nullptr, 4096), 87);
    EXPECT_FALSE(state(Layout::Single).firmwareLoaded);
    EXPECT_EQ(state(Layout::Single).firmwareKey, 0) << "a refused load clears the key first";
    // Loaded again, because the refused load left no package and the getter is to be judged here
    // by its buffers alone.
    ASSERT_EQ(loadPackage(Layout::Single, PB::PackageBuilder::build(packageDescription(Layout::Single))), 0);
    char pid[16];
    // A null buffer is refused when its size is not 0, for the vid as for the pid. With both sizes
    // 0 there is nothing to write and the call succeeds.
    EXPECT_EQ(QB_getFirmwarePidVid(nullptr, 16, nullptr, 0), -8);
    EXPECT_EQ(QB_getFirmwarePidVid(pid, 16, nullptr, 4), -8);
    EXPECT_EQ(QB_getFirmwarePidVid(nullptr, 0, nullptr, 0), 0);
}

TEST(SamplePackages, TheBuildMakesEveryCataloguePackageInBothVariants) {
    struct Sample {
        // Folder, pid and version in one string, without the ending that tells the two variants
        // apart.
        const char* path;
        Layout layout;
    };
    const Sample samples[] = {
        {"RowanPro/PCWireless/WB_PQ4203_DV_V999", Layout::Triple},
        {"RowanPro/PCWireless/WB_PQ4203_DG_V999", Layout::Single},
        {"RowanPro/CVL/WB_PQ4203_U_DV_V536", Layout::Triple},
        {"RowanPro/CVL/WB_PQ4203_U_DG_V517", Layout::Single},
        {"RowanPro/Nocturne/WB_PQ4203_U_DV_V631", Layout::Triple},
        {"RowanPro/Nocturne/WB_PQ4203_U_DG_V611", Layout::Single},
        {"CedarPro/CEDAR_PRO_V191", Layout::Triple},
        {"BirchProAir/WB_BIRCHPRO_AIR_V152", Layout::Triple},
        {"RowanLite/WB_PQ4201_V664", Layout::Single},
        {"Rowan/WB_PQ4200_V330", Layout::Triple},
        {"Maple/WB_Maple_1000hz_V163", Layout::Single},
        {"MapleSurge/WB_MAPLE_SURGE_V126", Layout::Single},
        {"RowanLitePlus/ROWANLITE_PLUS_V118", Layout::Single},
        {"BirchPro/KR_BIRCH_PRO_DV_V114", Layout::Triple},
        {"BirchPro/KR_BIRCH_PRO_DG_V109", Layout::Single},
    };
    VirtualTime time;
    PlatformRecord record;
    HostHarness host(std::make_unique<VirtualPlatform>(time, record));
    const std::filesystem::path folder = QUORBEL_SAMPLE_PACKAGES_DIR;
    for (const Sample& sample : samples) {
        const std::string stem = sample.path;
        // The pid is what stands between the last slash and the last _V: a/b/X_Y_V12 gives X_Y.
        // Searching from the end lets the pid itself hold underscores.
        const std::string pid = stem.substr(stem.rfind('/') + 1, stem.rfind("_V") - stem.rfind('/') - 1);
        for (bool withKey : {true, false}) {
            const auto path = folder / (stem + (withKey ? "_Key.ufw" : "_No_Key.ufw"));
            SCOPED_TRACE(path.string());
            std::ifstream in(path, std::ios::binary);
            // A file that cannot be opened ends the whole test here, so the samples after it are
            // not tried.
            ASSERT_TRUE(in);
            std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
            ASSERT_EQ(loadPackage(sample.layout, bytes), 0);
            const auto& state =
                sample.layout == Layout::Single ? host.core().singleLayoutState() : host.core().tripleLayoutState();
            // The expected key is computed from the pid in the file name, so it matches only if
            // the package was built with key material from the same text.
            PB::PackageIdentity identity{pid, "3A7F", std::nullopt};
            if (withKey) {
                identity.keyMaterial = PB::KeyMaterialSource::fromText(pid);
            }
            EXPECT_EQ(state.firmwareKey, PB::KeyMaterialSource::firmwareKeyOf(identity));
            // The two conditions must be opposite: the key is 0 exactly for the variant without
            // key.
            EXPECT_NE(state.firmwareKey == 0, withKey);
            // Both fields are read as C strings, so the state has to keep a terminator behind the
            // text.
            EXPECT_EQ(std::string(state.packagePid.data()), pid);
            EXPECT_EQ(std::string(state.packageVid.data()), "3A7F");
            std::size_t filled = std::count_if(state.imageSets.begin(), state.imageSets.end(),
                                               [](const auto& set) { return !set.empty(); });
            EXPECT_EQ(filled, 2u) << "one image for each page size";
        }
    }
}
