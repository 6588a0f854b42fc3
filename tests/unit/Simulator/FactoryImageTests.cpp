/*
 * Checks how factory image files in a folder become the starting memory of simulated controllers.
 * One test loads the shipped folder and reads slots back through the controller's own read
 * messages, so the loader, the controller's memory and its answers are checked together. The other
 * two write small folders of hexadecimal text and check what the loader makes of them, or the
 * message of the error it throws.
 */
#include "Simulator/Controllers/FactoryImages.h"
#include "Simulator/Controllers/ProfileMemory.h"
#include "SimulatorRig.h"
#include "fixtures/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

using Dravin::Simulator::Controllers::ControllerModels;
using Dravin::Simulator::Controllers::FactoryImageError;
using Dravin::Simulator::Controllers::FactoryImages;
using Dravin::Simulator::Controllers::ProfileMemory;
using Dravin::Testing::Padded;
using Dravin::Testing::PumpedController;
using Dravin::Testing::TempFolder;
using Bytes = std::vector<std::uint8_t>;

namespace {

// Climbs from this source file: the first parent_path drops the file name, the next three drop
// Simulator, unit and tests. Moving the file to another depth needs another number of steps, and
// the path that __FILE__ gives must still exist when the test runs.
std::filesystem::path ShippedFolder() {
    return std::filesystem::path(__FILE__).parent_path().parent_path().parent_path().parent_path() / "Simulator" /
           "FactoryImages";
}

// `length` bytes 0x5A, 16 a line as the shipped files have them.
std::string HexText(std::size_t length) {
    std::string text;
    // The line break stands in place of the blank after the 16th byte. 480 bytes give 30 full
    // lines; 508 end in a short line of 12 bytes without a line break.
    for (std::size_t i = 0; i < length; ++i) text += i % 16 == 15 ? "5a\n" : "5a ";
    return text;
}

// The whole slot as the controller answers reads of 55 bytes at a time.
Bytes ReadSlot(PumpedController& rig, std::uint8_t slot, std::size_t length) {
    Bytes bytes;
    for (std::size_t offset = 0; offset < length; offset += 55) {
        // The last read is cut to what is left, so none goes past the end: 480 bytes take eight
        // reads of 55 and one of 40.
        const auto count = static_cast<std::uint8_t>(std::min<std::size_t>(55, length - offset));
        // The answer repeats the request behind its own first byte 0x05, with the offset's high
        // byte first: offset 275 becomes 0x01, 0x13.
        const Bytes header{0x05, slot, static_cast<std::uint8_t>(offset >> 8), static_cast<std::uint8_t>(offset),
                           count};
        rig.Send({0x04, slot, header[2], header[3], count});
        rig.Pump();
        const auto answers = rig.Take();
        // The size is tested first because answers[0] does not exist in an empty list. Returning
        // the bytes read so far makes the caller's comparison fail too.
        if (answers.size() != 1 || !std::equal(header.begin(), header.end(), answers[0].begin())) {
            ADD_FAILURE() << "no answer to the read of slot " << int(slot) << " at " << offset;
            return bytes;
        }
        bytes.insert(bytes.end(), answers[0].begin() + 5, answers[0].begin() + 5 + count);
    }
    return bytes;
}

}  // namespace

TEST(FactoryImages, ControllersStartWithTheShippedImagesAndThePatternWhereThereIsNone) {
    const auto images = FactoryImages::Load(ShippedFolder());
    for (const auto& model : ControllerModels()) {
        if (model.ProfileLength == 0) continue;
        SCOPED_TRACE(std::string(model.Name));
        // Without this, an empty folder would pass: the comparison below would then expect the
        // pattern everywhere.
        EXPECT_NE(images.Find(model.Name, 1), nullptr);
        PumpedController rig(model.Name, images);
        std::map<std::uint8_t, std::pair<std::size_t, std::size_t>> slots;  // offset of the image, slot length
        for (std::uint8_t slot = 1; slot <= 5; ++slot) slots[slot] = {0, model.ProfileLength};
        // A light image covers only part of its slot, starting at LightOffset. The whole slot is
        // read all the same, so that the pattern around the image is checked too.
        if (model.LightLength > 0) slots[ProfileMemory::LightSlot] = {model.LightOffset, model.LightSlotLength()};
        for (const auto& [slot, place] : slots) {
            SCOPED_TRACE("slot " + std::to_string(slot));
            Bytes expected(place.second);
            // The pattern goes in first and the image over it; the other order would wipe the
            // image out.
            for (std::size_t i = 0; i < expected.size(); ++i) expected[i] = ProfileMemory::PatternByte(slot, i);
            if (const auto* image = images.Find(model.Name, slot)) {
                std::copy(image->begin(), image->end(), expected.begin() + static_cast<std::ptrdiff_t>(place.first));
            }
            EXPECT_EQ(ReadSlot(rig, slot, place.second), expected);
        }
    }
}

TEST(FactoryImages, ReadBytesInEitherCaseAcrossLinesAndSkipComments) {
    TempFolder folder;
    std::filesystem::create_directories(folder.Path() / "Maple");
    // The length has to fit as well as the syntax: three bytes written out here and 508 from
    // HexText make the 511 expected below.
    TempFolder::Write(folder.Path() / "Maple" / "32.hex", "# light\n0A ff\t10 # three\n\n" + HexText(508));
    const auto images = FactoryImages::Load(folder.Path());
    Bytes expected{0x0A, 0xFF, 0x10};
    expected.resize(511, 0x5A);
    ASSERT_NE(images.Find("Maple", 32), nullptr);
    EXPECT_EQ(*images.Find("Maple", 32), expected);
    EXPECT_EQ(images.Find("Maple", 1), nullptr);
}

TEST(FactoryImages, RefuseWhatTheyCannotUseNamingTheFileAndTheFault) {
    struct Case {
        std::string name;
        // Files to create, relative to the folder; the folder itself is left out when empty.
        std::map<std::string, std::string> files;
        // Pieces that must all occur in the message. A closing quote in a piece pins the end of
        // the quoted path.
        std::vector<std::string> told;
    };
    const std::vector<Case> cases = {
        {"no folder", {}, {"factory image folder", "does not exist"}},
        {"unknown model",
         {{"Rowan/1.hex", HexText(480)}},
         {"Rowan\"", "is not the folder of a simulated controller model"}},
        {"model without memory", {{"Unsupported/1.hex", HexText(480)}}, {"Unsupported\"", "with profile memory"}},
        {"file beside the models", {{"notes.txt", "x"}}, {"notes.txt\"", "is not the folder"}},
        {"slot past the profiles",
         {{"RowanPro/6.hex", HexText(480)}},
         {"RowanPro/6.hex\"", "is not a slot file of RowanPro"}},
        {"light of a model without one",
         {{"Birch/32.hex", HexText(480)}},
         {"Birch/32.hex\"", "not a slot file of Birch"}},
        {"other extension", {{"RowanPro/1.bin", HexText(480)}}, {"RowanPro/1.bin\"", "not a slot file"}},
        {"not a hexadecimal digit",
         {{"RowanPro/2.hex", "00 01\n02 zz 03\n"}},
         {"RowanPro/2.hex\" line 2", "\"zz\" is not a byte"}},
        {"three digits", {{"RowanPro/2.hex", "00 abc"}}, {"RowanPro/2.hex\" line 1", "\"abc\" is not a byte"}},
        {"one byte short",
         {{"RowanPro/1.hex", HexText(479)}},
         {"RowanPro/1.hex\"", "holds 479 bytes, but slot 1 of RowanPro takes 480"}},
        {"one byte long",
         {{"CedarPro/5.hex", HexText(589)}},
         {"CedarPro/5.hex\"", "holds 589 bytes, but slot 5 of CedarPro takes 588"}},
        {"light image of the whole slot",
         {{"BirchProAir/32.hex", HexText(3776)}},
         {"holds 3776 bytes, but slot 32 of BirchProAir takes 21"}},
        {"empty file", {{"Maple/32.hex", ""}}, {"Maple/32.hex\"", "holds 0 bytes"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder temp;
        // A subfolder that comes into being only with a case's files, so the first case loads from
        // a path that does not exist.
        const auto folder = temp.Path() / "FactoryImages";
        for (const auto& [file, text] : c.files) {
            std::filesystem::create_directories((folder / file).parent_path());
            TempFolder::Write(folder / file, text);
        }
        try {
            FactoryImages::Load(folder);
            // Reached only when Load returns. An exception of another type is not caught below and
            // fails the test by leaving it.
            ADD_FAILURE() << "loaded";
        } catch (const FactoryImageError& e) {
            const std::string what = e.what();
            EXPECT_NE(what.find(folder.string()), std::string::npos) << what;
            for (const auto& part : c.told) EXPECT_NE(what.find(part), std::string::npos) << what;
        }
    }
}
