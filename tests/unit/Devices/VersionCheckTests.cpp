/*
 * Checks two string functions from tables of cases: one decides whether a candidate version is
 * newer than the current one, the other takes a version out of a package's file name. They fit
 * together in that a name without a version gives an empty string, and an empty version on either
 * side means no upgrade.
 */
#include "Core/Devices/VersionCheck.h"
#include "Core/Models/FirmwareInfo.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace version_check_tests {

using Dravin::Devices::VersionCheck;
using Dravin::Models::FirmwareInfo;

TEST(VersionCheck, CandidateNewerPartByPartAsNumbers) {
    struct Case {
        std::string current;
        std::string candidate;
        bool newer;
    };
    // The first part that differs decides. 1.9.9 loses to 2.0.0 on the first part, whatever
    // follows, and 1.2.10 beats 1.2.9 because 10 and 9 are compared as numbers, not as text.
    const std::vector<Case> cases = {
        {"1.2.9", "1.2.10", true},
        {"1.2.10", "1.2.9", false},
        {"1.2.3", "1.2.3", false},
        {"2.0.0", "10.0.0", true},
        {"1.9.9", "2.0.0", true},
        {"2.0.0", "1.9.9", false},
        {"7", "8", true},
        // Different numbers of parts never compare.
        {"1.2", "1.2.1", false},
        {"1.2.1", "1.2", false},
        {"1.2", "1.2.0", false},
        // Nothing to compare.
        {"", "1.0.0", false},
        {"1.0.0", "", false},
        {"", "", false},
        // Each part is trimmed and may carry a sign.
        {" 1.2.3", "1.2.4 ", true},
        {"1. 2 .3", "1.2.4", true},
        {"+1.2.3", "1.2.4", true},
        {"-1.0.0", "0.0.0", true},
        // A part that is no number, an empty one and one past 32 bits count as 0.
        {"1.a.3", "1.0.4", true},
        {"1.a.3", "1.0.2", false},
        {"1..3", "1.0.4", true},
        {"1.99999999999.0", "1.1.0", true},
        {"1.+-2", "1.1", true},
        {"1.2x", "1.1", true},
        {"3.2.7", "3.0.0", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(VersionCheck::IsNeedToUpgrade(c.current, c.candidate), c.newer)
            << "current \"" << c.current << "\", candidate \"" << c.candidate << "\"";
    }
}

TEST(VersionCheck, PackageVersionFromTheFileName) {
    struct Case {
        std::string fileName;
        std::string version;
    };
    // The version is the run of digits between a "V" and "_Key". Two or three digits become one
    // part each, so V163 gives 1.6.3, while four digits are returned unsplit. With "_No_Key" after
    // the digits the name does not match and the result is empty.
    const std::vector<Case> cases = {
        // The digits before "hz" follow no "V".
        {R"(FirmwarePackages\Maple\WB_Maple_1000hz_V163_Key.ufw)", "1.6.3"},
        {R"(FirmwarePackages\BirchPro\KR_BIRCH_PRO_DV_V114_Key.ufw)", "1.1.4"},
        {"WB_PQ4203_DV_V999_Key.ufw", "9.9.9"},
        {"X_V12_Key.ufw", "1.2"},
        {"X_V1234_Key.ufw", "1234"},
        {R"(FirmwarePackages\Maple\WB_Maple_1000hz_V163_No_Key.ufw)", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FirmwareInfo::ExtractVersionFromFilename(c.fileName), c.version) << c.fileName;
    }
}

}  // namespace version_check_tests
