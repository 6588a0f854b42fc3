/*
 * Checks which firmware package a plugged controller is offered and how its update flags are set.
 * CatalogueRig plugs a simulated controller of a given model, mode, firmware version and dongle
 * version, and PackageFor fetches the package for the resulting proxy. The fixed parts of a
 * package are compared with the catalogue's own rows, while the flags are compared with literal
 * expectations. A dongle package carries a second package for the controller behind it, so many
 * checks are made at both levels. Later tests make sure that packages are separate objects and
 * reflect the state at the time of the call.
 */
#include "Core/Architecture/Basic/JsonValue.h"
#include "Core/Devices/Catalogue/CatalogueRows.h"
#include "Core/Devices/DeviceProxy.h"
#include "Core/Devices/PackageRow.h"
#include "Core/Models/FirmwareInfo.h"
#include "Simulator/Controllers/ControllerState.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "CatalogueRig.h"

namespace catalogue_firmware_tests {

using Dravin::Devices::PackageRow;
using Dravin::Devices::Catalogue::CatalogueRows;
using Dravin::Devices::Catalogue::ModelRow;
using Dravin::Models::FirmwareInfo;
using Dravin::Models::UpdateType;
using Dravin::Simulator::Controllers::ControllerState;
using Dravin::Testing::CatalogueModel;
using Dravin::Testing::CatalogueRig;
using Dravin::Testing::ModeRowsOf;
using Dravin::Testing::PackageFor;
using Dravin::Testing::PackageRowOf;

// Uses the same JSON writer as the product code and keeps the member order, so comparisons also
// cover the order in which members are written.
nlohmann::ordered_json pageJson(const FirmwareInfo& info) {
    return Dravin::Architecture::Basic::JsonValue<FirmwareInfo>::Write(info);
}

// Compares what comes straight from the row. The hasUpdate and mustUpdate flags are left out
// because they depend on the plugged controller's versions.
void expectPackageOfRow(const FirmwareInfo& package, const PackageRow& row) {
    EXPECT_EQ(package.FwPath, row.FwPath);
    // The row's version is not compared as a field of its own: it is taken from the file name, so
    // a renamed package file changes the expected version as well.
    EXPECT_EQ(package.Version, FirmwareInfo::ExtractVersionFromFilename(std::string(row.FwPath)));
    EXPECT_EQ(package.Identifier, row.Identifier);
    EXPECT_EQ(package.UpdateType, row.UpdateType);
    EXPECT_EQ(package.EstimatedDuration, row.EstimatedDuration);
}

// Every mode that names a package hands out that package as the model's row gives it, a
// dongle package with its controller package.
TEST(FirmwareCallbacks, EveryModeHandsOutItsPackage) {
    CatalogueRig rig;
    for (const ModelRow& model : CatalogueRows::Models()) {
        const auto modes = ModeRowsOf(model);
        for (std::size_t modeIndex = 0; modeIndex < modes.size(); ++modeIndex) {
            // A mode may name no package, and then there is nothing to look up.
            if (modes[modeIndex].Package.empty()) continue;
            SCOPED_TRACE(std::string(model.ProductType) + " mode " + std::to_string(modeIndex));
            // The mode holds only a key, which is resolved among the rows of the same model. A key
            // without a row fails the test here, before a controller is plugged.
            const PackageRow* row = PackageRowOf(model, modes[modeIndex].Package);
            ASSERT_NE(row, nullptr);
            const auto package = PackageFor(*rig.Plug(model.ProductType, modeIndex, "0.0.1", "0.0.1"));
            ASSERT_NE(package, nullptr);
            expectPackageOfRow(*package, *row);
            // An empty controller key marks a package that stands alone, so it must not bring a
            // second one along.
            if (row->ControllerKey.empty()) {
                EXPECT_EQ(package->ControllerFirmware, nullptr);
                continue;
            }
            // For a dongle package the second row comes from the same model and is checked by the
            // same rules as the first.
            const PackageRow* controllerRow = PackageRowOf(model, row->ControllerKey);
            ASSERT_NE(controllerRow, nullptr);
            ASSERT_NE(package->ControllerFirmware, nullptr);
            expectPackageOfRow(*package->ControllerFirmware, *controllerRow);
        }
    }
}

// The flags of every package, through the first mode that hands it out, for a controller
// (and dongle) at the given versions.
TEST(FirmwareCallbacks, EachPackageIsFlaggedByTheControllersVersions) {
    struct Case {
        std::string productType;
        std::size_t mode;
        std::string firmware;
        std::string dongle;
        std::string version;
        bool hasUpdate;
        bool mustUpdate;
        // Of a dongle package: its controller package's version and hasUpdate.
        std::string controllerVersion = {};
        bool controllerHasUpdate = false;
    };
    // A standalone package is judged by the controller's version, a dongle package by the
    // dongle's. RowanPro mode 5 has dongle 6.1.0 against 6.1.1, hence an update, while its
    // controller at 6.3.1 already matches and has none. A newer controller is offered nothing:
    // Maple mode 1 at 1.5.4 stays above 1.2.6. The mandatory flag has its own threshold, as
    // RowanLite shows: 6.4.4 in mode 0 must update, whereas 6.4.5 in mode 10 merely can.
    const std::vector<Case> cases = {
        {"RowanPro", 0, "9.9.8", "1.0.0", "9.9.9", true, false},
        {"RowanPro", 1, "9.9.8", "9.9.9", "9.9.9", false, false, "9.9.9", true},
        {"RowanPro", 4, "6.3.1", "1.0.0", "6.3.1", false, false},
        {"RowanPro", 5, "6.3.1", "6.1.0", "6.1.1", true, false, "6.3.1", false},
        {"RowanPro", 8, "5.0.4", "1.0.0", "5.3.6", true, true},
        {"RowanPro", 9, "5.3.6", "5.1.7", "5.1.7", false, false, "5.3.6", false},
        {"CedarPro", 0, "1.9.0", "1.0.0", "1.9.1", true, false},
        {"BirchProAir", 1, "0.0.1", "1.0.0", "1.5.2", true, false},
        {"RowanLite", 0, "6.4.4", "1.0.0", "6.6.4", true, true},
        {"RowanLite", 10, "6.4.5", "1.0.0", "6.6.4", true, false},
        {"Maple", 0, "1.5.4", "1.0.0", "1.6.3", true, true},
        {"Maple", 1, "1.5.4", "1.0.0", "1.2.6", false, false},
        {"Maple", 1, "1.1.8", "1.0.0", "1.2.6", true, true},
        {"RowanLitePlus", 0, "1.1.8", "1.0.0", "1.1.8", false, false},
        {"RowanLitePlus", 0, "0.0.0", "1.0.0", "1.1.8", true, true},
        {"BirchPro", 2, "1.1.3", "1.0.0", "1.1.4", true, false},
        {"BirchPro", 3, "1.1.3", "1.0.9", "1.0.9", false, false, "1.1.4", true},
    };
    CatalogueRig rig;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.productType + " mode " + std::to_string(c.mode) + " at " + c.firmware + "/" + c.dongle);
        const auto package = PackageFor(*rig.Plug(c.productType, c.mode, c.firmware, c.dongle));
        ASSERT_NE(package, nullptr);
        EXPECT_EQ(package->Version, c.version);
        EXPECT_EQ(package->hasUpdate.load(), c.hasUpdate);
        EXPECT_EQ(package->mustUpdate.load(), c.mustUpdate);
        // An empty controllerVersion in the table says that the package stands alone.
        if (c.controllerVersion.empty()) {
            EXPECT_EQ(package->ControllerFirmware, nullptr);
            continue;
        }
        ASSERT_NE(package->ControllerFirmware, nullptr);
        EXPECT_EQ(package->ControllerFirmware->Version, c.controllerVersion);
        EXPECT_EQ(package->ControllerFirmware->hasUpdate.load(), c.controllerHasUpdate);
        // In these cases the controller package behind a dongle is never mandatory, even where it
        // has an update.
        EXPECT_FALSE(package->ControllerFirmware->mustUpdate);
    }
}

// The dongle at 1.0.8 is behind 1.0.9 and gets an update, while the controller at 1.1.4 is
// current, so the two levels carry different flags. The whole JSON is compared, including the null
// that ends the nesting.
TEST(FirmwareCallbacks, WirelessBirchProWithAnOlderDongle) {
    CatalogueRig rig;
    const auto package = PackageFor(*rig.Plug("BirchPro", 1, "1.1.4", "1.0.8"));
    ASSERT_NE(package, nullptr);
    EXPECT_EQ(pageJson(*package), nlohmann::ordered_json::parse(R"({
        "Version": "1.0.9",
        "FwPath": "FirmwarePackages\\BirchPro\\KR_BIRCH_PRO_DG_V109_Key.ufw",
        "hasUpdate": true,
        "Identifier": "BirchProDongle",
        "mustUpdate": false,
        "EstimatedDuration": 95,
        "UpdateType": 0,
        "ControllerFirmware": {
            "Version": "1.1.4",
            "FwPath": "FirmwarePackages\\BirchPro\\KR_BIRCH_PRO_DV_V114_Key.ufw",
            "hasUpdate": false,
            "Identifier": "BirchPro",
            "mustUpdate": false,
            "EstimatedDuration": 145,
            "UpdateType": 1,
            "ControllerFirmware": null
        }
    })"));
}

TEST(FirmwareCallbacks, RowanGetsAPackageOnlyOnServedHardwareAndFirmware) {
    struct Case {
        std::uint16_t hardwareMinor;
        std::string firmwareDigits;
        std::string firmware;
        bool package;
        bool hasUpdate = false;
        bool mustUpdate = false;
    };
    // Two decisions are separate here. Hardware minor 30 gets no package although 29 and 31 do,
    // and digits 0299 get none although 0300 do. Once a package is given, its flags follow the
    // proxy's version: digits 0327 appear with 3.2.7, which has an update, and with 3.3.0, which
    // has none. Of the versions tried, 3.2.6 must update and 3.2.7 need not.
    const std::vector<Case> cases = {
        {30, "0327", "3.2.6", false},
        // The device's own firmware record decides, before the proxy's version.
        {0, "0299", "3.2.6", false},
        {0, "0300", "3.2.6", true, true, true},
        {0, "0327", "3.2.7", true, true, false},
        {0, "0330", "3.3.0", true, false, false},
        {29, "0327", "3.3.0", true, false, false},
        // A record of other than three hexadecimal digits gives no version, which is not older.
        {31, "1000", "3.2.6", true, true, true},
    };
    CatalogueRig rig;
    // The mode wanted is the last of the RowanLite model, so a mode appended after it would make
    // this test plug the wrong one.
    const std::size_t rowanMode = CatalogueModel("RowanLite").Modes.size() - 1;
    for (const auto& c : cases) {
        SCOPED_TRACE("hardware minor " + std::to_string(c.hardwareMinor) + ", firmware " + c.firmwareDigits);
        // The callback sets the simulated controller's hardware minor and firmware digits, which
        // are separate from the version handed to Plug and can therefore disagree with it.
        const auto proxy = rig.Plug("RowanLite", rowanMode, c.firmware, "1.0.0", [&](ControllerState& state) {
            state.HardwareVersion.Minor = c.hardwareMinor;
            state.FirmwareDigits = c.firmwareDigits;
        });
        const auto package = PackageFor(*proxy);
        // Presence is settled first; rows that expect no package end here, and their flag columns
        // are not used.
        ASSERT_EQ(package != nullptr, c.package);
        if (!package) continue;
        EXPECT_EQ(package->FwPath, R"(FirmwarePackages\Rowan\WB_PQ4200_V330_Key.ufw)");
        EXPECT_EQ(package->Identifier, "RowanLite");
        EXPECT_EQ(package->UpdateType, UpdateType::TripleUBoot);
        EXPECT_EQ(package->EstimatedDuration, 90);
        EXPECT_EQ(package->hasUpdate.load(), c.hasUpdate);
        EXPECT_EQ(package->mustUpdate.load(), c.mustUpdate);
    }
}

TEST(FirmwareCallbacks, CindervaleThroughTheDongleNeverMustUpdate) {
    CatalogueRig rig;
    // The wired edition below its minimum must update...
    const auto wired = PackageFor(*rig.Plug("RowanPro", 8, "5.0.4"));
    ASSERT_NE(wired, nullptr);
    EXPECT_TRUE(wired->mustUpdate);
    // ...but through the dongle, below the wireless minimum too, neither package must.
    const auto wireless = PackageFor(*rig.Plug("RowanPro", 9, "5.0.4", "5.0.0"));
    ASSERT_NE(wireless, nullptr);
    EXPECT_TRUE(wireless->hasUpdate);
    EXPECT_FALSE(wireless->mustUpdate);
    ASSERT_NE(wireless->ControllerFirmware, nullptr);
    EXPECT_TRUE(wireless->ControllerFirmware->hasUpdate);
    EXPECT_FALSE(wireless->ControllerFirmware->mustUpdate);
}

TEST(FirmwareCallbacks, ModesWithoutAPackage) {
    CatalogueRig rig;
    // The low version 0.0.1 would make an update likely if a package existed, so a null result
    // comes from the mode and not from the version.
    for (std::size_t mode = 0; mode < CatalogueModel("Birch").Modes.size(); ++mode) {
        EXPECT_EQ(PackageFor(*rig.Plug("Birch", mode, "0.0.1")), nullptr) << "Birch mode " << mode;
    }
    // Listed controllers have no callback at all.
    for (const auto& mode : CatalogueModel("Unsupported").Modes) EXPECT_FALSE(mode.GetFirmware) << mode.DeviceName;
}

// Guards against packages being shared between controllers of one model: with a shared object,
// fetching the second would rewrite the flags the first was given.
TEST(FirmwareCallbacks, TwoControllersOfOneModelKeepTheirOwnFlags) {
    CatalogueRig rig;
    const auto old = rig.Plug("RowanLite", 0, "6.4.4");
    const auto current = rig.Plug("RowanLite", 0, "6.6.4");

    const auto oldPackage = PackageFor(*old);
    // The JSON is captured before the second package is fetched, so that a later change to the
    // first package would show in the comparison below.
    const auto oldJson = pageJson(*oldPackage);
    const auto currentPackage = PackageFor(*current);
    ASSERT_NE(oldPackage, nullptr);
    ASSERT_NE(currentPackage, nullptr);
    EXPECT_NE(oldPackage, currentPackage);
    EXPECT_TRUE(oldPackage->hasUpdate);
    EXPECT_TRUE(oldPackage->mustUpdate);
    EXPECT_FALSE(currentPackage->hasUpdate);
    EXPECT_FALSE(currentPackage->mustUpdate);
    // The first controller's package is as it was handed out.
    EXPECT_EQ(pageJson(*oldPackage), oldJson);

    // The same for the controller packages behind two dongles.
    const auto behindOld = PackageFor(*rig.Plug("BirchPro", 1, "1.1.3", "1.0.9"));
    // The dongle version is the same as above and just the controller differs, 1.1.3 against
    // 1.1.4, so the nested package alone explains the different flags.
    const auto behindCurrent = PackageFor(*rig.Plug("BirchPro", 3, "1.1.4", "1.0.9"));
    ASSERT_NE(behindOld, nullptr);
    ASSERT_NE(behindCurrent, nullptr);
    EXPECT_TRUE(behindOld->ControllerFirmware->hasUpdate);
    EXPECT_FALSE(behindCurrent->ControllerFirmware->hasUpdate);
}

TEST(FirmwareCallbacks, ControllerStateIsReadAtEachCall) {
    CatalogueRig rig;
    const auto proxy = rig.Plug("CedarPro", 0, "1.9.0");
    const auto before = PackageFor(*proxy);
    // The version changes on the plugged proxy without plugging it again, so a flag worked out
    // once at plug time would now be stale.
    proxy->UpdateDeviceState([](Dravin::Devices::DeviceState& state) { state.firmwareVersion = "1.9.1"; });
    const auto after = PackageFor(*proxy);
    ASSERT_NE(before, nullptr);
    ASSERT_NE(after, nullptr);
    // The first package is examined after the second call and still has its update, so a package
    // already handed out keeps its flags.
    EXPECT_TRUE(before->hasUpdate);
    EXPECT_FALSE(after->hasUpdate);
}

}  // namespace catalogue_firmware_tests
