/*
 * Pins down the firmware package record and the defaults of the mode and device records. Packages
 * are built from a file path, which also yields the version, and a dongle package can own a nested
 * controller package. The tests follow that pair through JSON output, boxing as an event payload,
 * copying, assignment and reading while other threads change its flags. The two builder functions
 * supply the sample packages, so their values recur in the expected results.
 */
#include "Core/Architecture/Basic/JsonMapper.h"
#include "Core/Architecture/Event/Object.h"
#include "Core/Models/ConnectionType.h"
#include "Core/Models/DeviceConfig.h"
#include "Core/Models/FirmwareInfo.h"
#include "Core/Models/ImageType.h"
#include "Core/Models/ModeConfig.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

using namespace Dravin::Models;
using Dravin::Architecture::Basic::JsonMapper;

namespace {

// A package without a nested one. The V114 in its file name becomes version 1.1.4, and its layout
// differs from the dongle's, so a mix-up of the two records shows in the JSON.
FirmwareInfo birchProController() {
    FirmwareInfo controller(R"(FirmwarePackages\BirchPro\KR_BIRCH_PRO_DV_V114_Key.ufw)", UpdateType::TripleUBoot);
    controller.Identifier = "BirchPro";
    controller.EstimatedDuration = 145;
    return controller;
}

// The third constructor argument becomes ControllerFirmware. V109 gives 1.0.9, which shows that a
// zero in the middle is kept.
FirmwareInfo birchProDongle() {
    FirmwareInfo dongle(R"(FirmwarePackages\BirchPro\KR_BIRCH_PRO_DG_V109_Key.ufw)", UpdateType::SingleUBoot,
                        birchProController());
    dongle.Identifier = "BirchProDongle";
    dongle.EstimatedDuration = 95;
    return dongle;
}

}  // namespace

TEST(FirmwareInfo, DonglePackageReachesThePageWithItsControllerPackageNested) {
    FirmwareInfo dongle = birchProDongle();
    // One flag is set on the outer record and a different one on the nested record, so the
    // expected text shows that neither leaks into the other.
    dongle.hasUpdate = true;
    dongle.ControllerFirmware->mustUpdate = true;

    // Key order and letter case exactly as the page reads them; the layout as its number.
    EXPECT_EQ(JsonMapper::ToJson(dongle).dump(),
              R"({"Version":"1.0.9","FwPath":"FirmwarePackages\\BirchPro\\KR_BIRCH_PRO_DG_V109_Key.ufw",)"
              R"("hasUpdate":true,"Identifier":"BirchProDongle","mustUpdate":false,"EstimatedDuration":95,)"
              R"("UpdateType":0,"ControllerFirmware":{"Version":"1.1.4",)"
              R"("FwPath":"FirmwarePackages\\BirchPro\\KR_BIRCH_PRO_DV_V114_Key.ufw","hasUpdate":false,)"
              R"("Identifier":"BirchPro","mustUpdate":true,"EstimatedDuration":145,"UpdateType":1,)"
              R"("ControllerFirmware":null}})");
}

TEST(FirmwareInfo, PackageInsideAnotherRecordIsWrittenAsAnObjectOrNull) {
    // A local record is enough for JsonMapper, because JsonFields supplies each key together with
    // the member it reads.
    struct Config {
        std::shared_ptr<FirmwareInfo> dfuPackageInfo;
        static constexpr auto JsonFields() {
            return std::tuple{Dravin::Architecture::Basic::JsonField("dfuPackageInfo", &Config::dfuPackageInfo)};
        }
    };
    // Config{} leaves the shared pointer empty. The key must still be present with a null value
    // instead of being dropped.
    EXPECT_TRUE(JsonMapper::ToJson(Config{})["dfuPackageInfo"].is_null());
    const auto json = JsonMapper::ToJson(Config{std::make_shared<FirmwareInfo>(birchProController())});
    EXPECT_EQ(json["dfuPackageInfo"]["Version"], "1.1.4");
    EXPECT_TRUE(json["dfuPackageInfo"]["ControllerFirmware"].is_null());
}

TEST(FirmwareInfo, BoxedAsAPayloadItKeepsThePackageAsItWasThen) {
    FirmwareInfo package = birchProDongle();
    package.hasUpdate = true;
    const Dravin::Architecture::Event::Object payload(package);
    // Taken before the flags change, so it is the state the payload has to keep.
    const auto expected = JsonMapper::ToJson(package);
    package.hasUpdate = false;
    package.ControllerFirmware->hasUpdate = true;
    // The outer and the nested flag were both changed after boxing. A payload that shared the
    // nested package with the original would differ here.
    EXPECT_EQ(payload.ToJson(), expected);
}

TEST(FirmwareInfo, ConstructorsTakeVersionFromTheFileName) {
    const FirmwareInfo plain(R"(FirmwarePackages\Maple\WB_Maple_1000hz_V163_Key.ufw)", UpdateType::SingleUBoot);
    // The digits of 1000hz earlier in the name play no part, because the version is the digit run
    // between a V and _Key.ufw.
    EXPECT_EQ(plain.Version, "1.6.3");
    EXPECT_EQ(plain.FwPath, R"(FirmwarePackages\Maple\WB_Maple_1000hz_V163_Key.ufw)");
    EXPECT_EQ(plain.UpdateType, UpdateType::SingleUBoot);
    EXPECT_FALSE(plain.hasUpdate);
    EXPECT_FALSE(plain.mustUpdate);
    EXPECT_EQ(plain.Identifier, "");
    EXPECT_EQ(plain.EstimatedDuration, 0);
    EXPECT_EQ(plain.ControllerFirmware, nullptr);

    // Here _No stands between the digits and _Key.ufw, so no version is found. Construction still
    // succeeds with an empty Version and the given layout.
    const FirmwareInfo unkeyed(R"(FirmwarePackages\Maple\WB_Maple_1000hz_V163_No_Key.ufw)", UpdateType::TripleUBoot);
    EXPECT_EQ(unkeyed.Version, "");
    EXPECT_EQ(unkeyed.UpdateType, UpdateType::TripleUBoot);

    const FirmwareInfo dongle = birchProDongle();
    EXPECT_EQ(dongle.Version, "1.0.9");
    ASSERT_NE(dongle.ControllerFirmware, nullptr);
    EXPECT_EQ(dongle.ControllerFirmware->Version, "1.1.4");
    EXPECT_EQ(dongle.ControllerFirmware->Identifier, "BirchPro");
    EXPECT_EQ(dongle.ControllerFirmware->UpdateType, UpdateType::TripleUBoot);
}

TEST(FirmwareInfo, VersionFromFileNamesOfEveryShape) {
    struct Case {
        std::string name;
        std::string version;
    };
    // A match is a capital V, one or more digits, then _Key.ufw directly. Two or three digits are
    // split by dots, so 12 gives 1.2 and 114 gives 1.1.4, while one digit or more than three stay
    // as they are. In V1V23_Key.ufw the first V fails at the second one, and the search goes on
    // from there to give 2.3. The row with an embedded NUL passes its length, 13, since the text
    // would otherwise end at the NUL.
    const std::vector<Case> cases = {
        {R"(FirmwarePackages\BirchPro\KR_BIRCH_PRO_DV_V114_Key.ufw)", "1.1.4"},
        {R"(FirmwarePackages\RowanPro\PCWireless\WB_PQ4203_DV_V999_Key.ufw)", "9.9.9"},
        {R"(FirmwarePackages\Maple\WB_Maple_1000hz_V163_No_Key.ufw)", ""},
        {"X_V12_Key.ufw", "1.2"},
        {"X_V1234_Key.ufw", "1234"},
        {"X_V7_Key.ufw", "7"},
        {"X_V0000000000000000000001_Key.ufw", "0000000000000000000001"},
        // Anywhere in the text, the leftmost match.
        {R"(V114_Key.ufw\more)", "1.1.4"},
        {"V111_Key.ufwV222_Key.ufw", "1.1.1"},
        {"V1V23_Key.ufw", "2.3"},
        {"VV114_Key.ufw", "1.1.4"},
        {"V12V_Key.ufw", ""},
        // Case-sensitive, and nothing short of the whole suffix.
        {"X_v114_Key.ufw", ""},
        {"X_V114_key.ufw", ""},
        {"X_V114_Key.UFW", ""},
        {"X_V114_Key.uf", ""},
        {"X_V114_Key_ufw", ""},
        {"X_V_Key.ufw", ""},
        {"X_V 114_Key.ufw", ""},
        {"X_V-114_Key.ufw", ""},
        {"X_V11a_Key.ufw", ""},
        {"", ""},
        {"V", ""},
        {"_Key.ufw", ""},
        {std::string("X_V1\0_Key.ufw", 13), ""},
        // Only ASCII digits count.
        {"X_V\xd9\xa1\xd9\xa2\xd9\xa3_Key.ufw", ""},
        {"X_V1\xff"
         "2_Key.ufw",
         ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FirmwareInfo::ExtractVersionFromFilename(c.name), c.version) << "file name: " << c.name;
    }
}

TEST(FirmwareInfo, VersionFromHugeFileNames) {
    // These inputs are hard on a matcher that recurses per character or rescans the text from each
    // V. A million V characters without a digit must simply give no version.
    EXPECT_EQ(FirmwareInfo::ExtractVersionFromFilename(std::string(1'000'000, 'V')), "");
    EXPECT_EQ(FirmwareInfo::ExtractVersionFromFilename(std::string(500'000, 'V') + "123_Key.ufw"), "1.2.3");
    // Far more than three digits, so the whole run comes back without dots.
    const std::string digits(1'000'000, '5');
    EXPECT_EQ(FirmwareInfo::ExtractVersionFromFilename("V" + digits + "_Key.ufw"), digits);
    // Each of the 200,000 pieces looks like a version until the suffix fails to follow. Only the
    // final V34 is complete and gives 3.4.
    std::string manyRuns;
    for (int i = 0; i < 200'000; ++i) manyRuns += "V12_";
    EXPECT_EQ(FirmwareInfo::ExtractVersionFromFilename(manyRuns + "V34_Key.ufw"), "3.4");
}

TEST(FirmwareInfo, CopyHasItsOwnControllerPackage) {
    FirmwareInfo original = birchProDongle();
    original.hasUpdate = true;
    original.ControllerFirmware->mustUpdate = true;

    FirmwareInfo copy(original);
    EXPECT_EQ(JsonMapper::ToJson(copy), JsonMapper::ToJson(original));
    ASSERT_NE(copy.ControllerFirmware, nullptr);
    // Equal JSON alone would also hold for a shared nested package, so the pointers are compared
    // too.
    EXPECT_NE(copy.ControllerFirmware.get(), original.ControllerFirmware.get());

    // Changes to the copy, on both levels, must leave the original untouched. The nested Version
    // is included because a shared package would expose it as well.
    copy.hasUpdate = false;
    copy.ControllerFirmware->hasUpdate = true;
    copy.ControllerFirmware->Version = "2.0.0";
    EXPECT_TRUE(original.hasUpdate);
    EXPECT_FALSE(original.ControllerFirmware->hasUpdate);
    EXPECT_EQ(original.ControllerFirmware->Version, "1.1.4");

    // Starts without a nested package, so the assignment has to create one and not merely
    // overwrite it.
    FirmwareInfo assigned = birchProController();
    assigned = original;
    EXPECT_EQ(JsonMapper::ToJson(assigned), JsonMapper::ToJson(original));
    EXPECT_NE(assigned.ControllerFirmware.get(), original.ControllerFirmware.get());

    // A package given its own controller package: the nested record is copied before it goes.
    assigned = *assigned.ControllerFirmware;
    // The original still owns an equal controller package, which serves as the reference now that
    // the assigned record has replaced its own.
    EXPECT_EQ(JsonMapper::ToJson(assigned), JsonMapper::ToJson(*original.ControllerFirmware));

    assigned = birchProController();
    EXPECT_EQ(assigned.ControllerFirmware, nullptr);
}

// Two writers flip flags while this thread serialises and copies the record. Only the three flags
// change during the run; the strings and the nested pointer stay as built, so nothing here covers
// changing those from another thread.
TEST(FirmwareInfo, FlagsRewrittenWhileAnotherThreadWritesTheRecord) {
    FirmwareInfo shared = birchProDongle();
    std::atomic<bool> done{false};
    std::vector<std::thread> writers;
    for (int w = 0; w < 2; ++w) {
        writers.emplace_back([&, w] {
            for (unsigned i = 0; !done; ++i) {
                // The writers start on opposite values: at i = 0 writer 0 stores true and writer 1
                // stores false. They therefore keep contending over this flag.
                shared.hasUpdate = (i + static_cast<unsigned>(w)) % 2 == 0;
                shared.mustUpdate = i % 3 == 0;
                shared.ControllerFirmware->hasUpdate = i % 2 != 0;
            }
        });
    }
    for (int i = 0; i < 2000; ++i) {
        // Either flag value is acceptable, as the timing is open. What counts is that each read
        // yields a boolean and each copy has its nested package.
        const auto json = JsonMapper::ToJson(shared);
        ASSERT_TRUE(json["hasUpdate"].is_boolean());
        ASSERT_TRUE(json["ControllerFirmware"]["hasUpdate"].is_boolean());
        const FirmwareInfo copy(shared);
        ASSERT_NE(copy.ControllerFirmware, nullptr);
    }
    // The writers loop until they see this, so it has to be set before the joins, which would
    // otherwise never return.
    done = true;
    for (auto& writer : writers) writer.join();
}

TEST(ModeConfig, BareModeHasTheCatalogueDefaults) {
    const ModeConfig mode;
    // Wired and Svg are the values a mode has when the catalogue entry does not set them, so
    // changing a default alters such entries.
    EXPECT_EQ(mode.ConnectionType, ConnectionType::Wired);
    EXPECT_EQ(mode.DeviceName, "");
    EXPECT_EQ(mode.ThemeFolder, "Default");
    EXPECT_EQ(mode.CoverType, ImageType::Svg);
    EXPECT_EQ(mode.MinimumVersion, "");
    EXPECT_EQ(mode.CalibrationVersion, "");
    EXPECT_TRUE(mode.MappingList.empty());
    EXPECT_TRUE(mode.Mapping.empty());
    EXPECT_TRUE(mode.DefaultMapping.empty());
    EXPECT_EQ(mode.Vid, 0);
    EXPECT_EQ(mode.Pid, 0);
    EXPECT_EQ(mode.XInputPid, 0);
    EXPECT_FALSE(mode.GetFirmware);

    const DeviceConfig model;
    EXPECT_TRUE(model.Modes.empty());
    EXPECT_FALSE(model.Proxy);
    EXPECT_FALSE(model.NoBattery);
    EXPECT_FALSE(model.Unsupported);
    EXPECT_EQ(model.MinimumVersion, "");
    EXPECT_EQ(model.CalibrationVersion, "");
}

TEST(ModeConfig, EnumerationsReachThePageAsMemberNames) {
    EXPECT_EQ(ToString(ConnectionType::Wired), "Wired");
    EXPECT_EQ(ToString(ConnectionType::Wireless), "Wireless");
    // A value without a member name is written as its decimal number instead of failing, and the
    // -1 below shows that the sign is kept.
    EXPECT_EQ(ToString(static_cast<ConnectionType>(7)), "7");
    EXPECT_EQ(ToString(ImageType::Svg), "Svg");
    EXPECT_EQ(ToString(ImageType::Png), "Png");
    EXPECT_EQ(ToString(static_cast<ImageType>(-1)), "-1");
}
