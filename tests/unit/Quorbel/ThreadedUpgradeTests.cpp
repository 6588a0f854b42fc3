/*
 * Runs two whole upgrades, one with the single and one with the triple package layout, against a
 * simulated controller that works on threads of its own, and checks the progress values and the
 * flash left behind. Each test builds the rig, loads a package, upgrades through the recording
 * callback, then takes the log and reads the flash. The rig has to come first, since its
 * constructor registers the callbacks and empties the shared log.
 */
#include "PackageFixture.h"
#include "ProgressLog.h"
#include "ThreadedRig.h"

#include "Package/PackageFormat.h"

#include <gtest/gtest.h>

using namespace std::chrono_literals;
using namespace Quorbel::Testing;
namespace Sim = Dravin::Simulator::BootCode;
using Layout = PB::PackageLayout;

namespace {

constexpr int SpeedUp = 20;

// Upgrades through the exported functions; the controller restarts and comes back on its own
// thread too.
class ThreadedUpgradeRig : public ThreadedRig {
public:
    explicit ThreadedUpgradeRig(BootCodeConfig config) : ThreadedRig(SpeedUp, std::move(config)) {
        host().registerCallbacks();
        // The log outlives a rig, so what an earlier test left is thrown away; otherwise it would
        // stand in front of this test's values.
        ProgressLog::take();
    }

    int upgrade() { return host().upgrade(&ProgressLog::record); }
};

Sim::BootCodeConfig controller(std::uint16_t headKind) {
    Sim::BootCodeConfig config;
    // Back well before the library's first re-open try, whatever the threads' timing.
    config.resetDowntime = 300ms;
    config.layout.directory = {{"app_dir_head", 0x20000, headKind}, {"app_dir_head2", 0x60000, headKind}};
    return config;
}

}  // namespace

TEST(ThreadedUpgrade, ASingleLayoutUpgradeThroughARestartOfTheController) {
    ThreadedUpgradeRig rig(controller(Quorbel::Package::PackageFormat::HeadKind::Plain));
    auto spec = packageDescription(Layout::Single, {0x10, 0, 0x1000, 0x1800});
    ASSERT_EQ(loadPackage(Layout::Single, PB::PackageBuilder::build(spec)), 0);
    ASSERT_EQ(rig.upgrade(), 0);
    auto values = ProgressLog::values(ProgressLog::take());
    EXPECT_EQ(values, (std::vector<int>{0, 3, 5, 7, 31, 32, 33, 38, 39, 41, 43, 45, 69, 71, 73, 75, 99, 99, 100}));
    // The image is cut at 0x1000, and the 0x1800 bytes behind the cut are expected at the second
    // directory address.
    auto image = flashImageOf(spec);
    EXPECT_EQ(rig.device().readFlash(0x60000, 0x1800), std::vector<std::uint8_t>(image.begin() + 0x1000, image.end()));
}

TEST(ThreadedUpgrade, ATripleLayoutUpgradeWithDualBackup) {
    ThreadedUpgradeRig rig(controller(Quorbel::Package::PackageFormat::HeadKind::Triple));
    auto spec = packageDescription(Layout::Triple, {0x10, 16, 0x1000, 0x1800});
    ASSERT_EQ(loadPackage(Layout::Triple, PB::PackageBuilder::build(spec)), 0);
    QB_setDualBackupBurning(1);
    ASSERT_EQ(rig.upgrade(), 0);
    auto values = ProgressLog::values(ProgressLog::take());
    EXPECT_EQ(values, (std::vector<int>{0,  3,  5,  7,  40, 42, 42, 42, 50, 51, 51, 51,
                                        60, 61, 62, 62, 63, 67, 69, 71, 95, 99, 100}));
    auto image = flashImageOf(spec);
    const std::vector<std::uint8_t> app(image.begin() + 0x1000, image.end());
    // Both copies lie 0x10000 above their directory heads: 0x60000 gives 0x70000 and 0x20000 gives
    // 0x30000.
    EXPECT_EQ(rig.device().readFlash(0x70000, 0x1800), app);
    EXPECT_EQ(rig.device().readFlash(0x30000, 0x1800), app);
}
