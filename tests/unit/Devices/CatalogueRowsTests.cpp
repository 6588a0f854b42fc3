/*
 * Checks the catalogue's model, mode and package rows against one another and against the files on
 * disk, and checks what a package table refuses. The first and last tests walk the rows that
 * CatalogueRows hands out, so a new row is covered without a change here. The middle test builds
 * small tables of its own, because a refusal comes as std::logic_error either while ModelPackages
 * is built or when a mode asks it for a callback.
 */
#include "Core/Devices/Catalogue/CatalogueRows.h"
#include "Core/Devices/Catalogue/ModelPackages.h"
#include "Core/Devices/PackageRow.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace catalogue_rows_tests {

using Dravin::Devices::PackageRow;
using Dravin::Devices::Catalogue::CatalogueRows;
using Dravin::Devices::Catalogue::ModelPackages;
using Dravin::Devices::Catalogue::ModelRow;
using Dravin::Devices::Catalogue::ModeRow;
using Dravin::Models::UpdateType;

// A mode row whose model is misspelt would drop out of the catalogue without a word.
TEST(CatalogueRows, EveryModeBelongsToOneListedModelOtherThanTheBuiltInList) {
    std::set<std::string_view> models;
    std::set<std::string_view> listed;
    for (const ModelRow& model : CatalogueRows::Models()) {
        EXPECT_TRUE(models.insert(model.ProductType).second) << model.ProductType << " twice";
        if (model.Unsupported) listed.insert(model.ProductType);
    }
    // Both sets must be complete before this loop, since a mode is judged against the whole list
    // of models.
    for (const ModeRow& mode : CatalogueRows::Modes()) {
        EXPECT_TRUE(models.contains(mode.Model)) << "a mode of no model: " << mode.Model;
        EXPECT_FALSE(listed.contains(mode.Model)) << "the built-in list's model has rows";
    }
}

TEST(ModelPackages, ATableThatNamesWhatItLacksIsRefusedWithWhatIsWrong) {
    const PackageRow controller{"Pad", R"(FirmwarePackages\X\PAD_V100_Key.ufw)", UpdateType::TripleUBoot, "X", 145};
    // The last field, Pad, is the key of the controller row this dongle goes with; that row has to
    // stand earlier in the table.
    const PackageRow dongle{
        "PadDongle", R"(FirmwarePackages\X\DG_V100_Key.ufw)", UpdateType::SingleUBoot, "XDongle", 95, "Pad"};
    struct Case {
        std::string name;
        std::function<void()> build;
        std::string error;
    };
    const std::vector<Case> cases{
        {"a dongle before its controller",
         [&] {
             ModelPackages(std::vector<PackageRow>{dongle, controller});
         },
         "The dongle package PadDongle names no controller package Pad before it"},
        {"a key twice",
         [&] {
             ModelPackages(std::vector<PackageRow>{controller, controller});
         },
         "The package Pad is given twice"},
        {"a mode's key the model lacks",
         [&] { ModelPackages(std::vector<PackageRow>{controller}).CallbackFor("Stick", ""); },
         "The model has no package Stick"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            // An exception that is not a std::logic_error passes the handler below and fails the
            // test through gtest.
            c.build();
            ADD_FAILURE() << "not refused";
        } catch (const std::logic_error& error) {
            EXPECT_EQ(error.what(), c.error);
        }
    }
    // Without a package key a mode still has a callback, which hands out nothing.
    EXPECT_TRUE(ModelPackages(std::vector<PackageRow>{}).CallbackFor("", "1.0.0"));
}

// What a controller is offered is a file the build makes too, so every package can be tried.
TEST(ModelPackages, EveryPackageRowNamesASamplePackageTheBuildMakes) {
    for (const ModelRow& model : CatalogueRows::Models()) {
        // A model may come without a package function, and then there is nothing to call.
        if (!model.Proxy.Packages) continue;
        for (const PackageRow& row : model.Proxy.Packages()) {
            std::string path(row.FwPath);
            // The rows write their paths with backslashes, which std::filesystem takes for
            // ordinary characters outside Windows.
            std::ranges::replace(path, '\\', '/');
            EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::path(DRAVIN_INSTALL_ROOT) / path))
                << model.ProductType << "'s package " << row.Key << ": the build makes no " << row.FwPath;
        }
    }
}

}  // namespace catalogue_rows_tests
