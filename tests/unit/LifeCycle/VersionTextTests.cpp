/*
 * Checks how version numbers become text and how the view model announces a changed name. The
 * operating system's version comes in as one packed decimal number, which is taken apart again and
 * decides between Win10 and Win11. The package version and the description of the running machine
 * are checked beside it.
 */
#include "App/App.h"
#include "App/MainViewModel.h"
#include "App/OSVersionHelper.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace Dravin::App {
namespace {

// Puts four 16-bit parts into one number, the major part highest, and writes it in decimal: 10, 0,
// 22000, 1 gives 2814751208898561. A part above 65535 would spill into its neighbour.
std::string packed(std::uint64_t major, std::uint64_t minor, std::uint64_t build, std::uint64_t revision) {
    return std::to_string(major << 48 | minor << 32 | build << 16 | revision);
}

TEST(OSVersionHelperTest, TheBuildNamesTheVersion) {
    struct Case {
        std::string version;
        std::string text;
    };
    // The builds 21999 and 22000 lie on either side of the step from Win10 to Win11. The largest
    // value has every bit set and shows that no part is cut off or read as negative, and text that
    // is no number counts as version 0.0.0.0.
    const std::vector<Case> cases{
        {packed(10, 0, 22000, 1), "Win11 - v10.0.22000.1 - Linux.Desktop (Linux)"},
        {packed(10, 0, 21999, 0), "Win10 - v10.0.21999.0 - Linux.Desktop (Linux)"},
        {packed(10, 0, 19045, 1), "Win10 - v10.0.19045.1 - Linux.Desktop (Linux)"},
        {packed(65535, 65535, 65535, 65535), "Win11 - v65535.65535.65535.65535 - Linux.Desktop (Linux)"},
        {"not a number", "Win10 - v0.0.0.0 - Linux.Desktop (Linux)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.version);
        const auto info = OSVersionHelper::GetOSVersionInfo("Linux.Desktop", c.version, "Linux", "Maker");
        EXPECT_EQ(info.ToString(), c.text);
        EXPECT_EQ(info.SystemManufacturer, "Maker");
    }
}

TEST(OSVersionHelperTest, TheAppVersionLeavesOutTheRevision) {
    const Platform::AppModel::Package package({2, 1, 7, 9}, Platform::AppModel::ProcessorArchitecture::X64);
    EXPECT_EQ(OSVersionHelper::GetAppVersion(package), "2.1.7");
}

TEST(OSVersionHelperTest, TheMachineIsDescribed) {
    // Without arguments the values come from the machine itself, so the maker and the major
    // version are checked only loosely.
    const auto info = OSVersionHelper::GetOSVersionInfo();
    EXPECT_EQ(info.DeviceFamily, "Linux.Desktop");
    EXPECT_EQ(info.OperatingSystem, "Linux");
    EXPECT_FALSE(info.SystemManufacturer.empty());
    EXPECT_GT(info.Major, 0) << "the kernel's release";
}

TEST(MainViewModelTest, SavingAppendsToTheNameWithNotices) {
    MainViewModel model;
    std::vector<std::string> notices;
    model.PropertyChanging.Add([&](const std::string& name) { notices.push_back("changing " + name); });
    // Adds the name as it reads during the notice, which shows that the new value is stored before
    // PropertyChanged is raised.
    model.PropertyChanged.Add(
        [&](const std::string& name) { notices.push_back("changed " + name + " " + model.Name()); });
    model.SaveCommand()();
    model.Name("Hello, World!");
    EXPECT_EQ(model.Name(), "Hello, World!");
    // One pair of notices is allowed for the command and the assignment together, so setting the
    // name to the value it already has must stay silent.
    EXPECT_THAT(notices, ::testing::ElementsAre("changing Name", "changed Name Hello, World!"));
}

}  // namespace
}  // namespace Dravin::App
