/*
 * Runs whole upgrades through the exported functions against a simulated controller and compares
 * three things: the progress reports, the order of the commands carried out and the bytes in
 * flash. Helpers build the expected lists from short pieces and the fault rules that make a chosen
 * command fail. A test sets up the rig, loads a package, arranges faults, upgrades and takes the
 * reports; the log keeps growing until taken, so a test that upgrades twice empties it in between.
 * The last tests check handles, links and texts at the same interface.
 */
#include "UpgradeRig.h"

#include "Checksums/Crc.h"
#include "Package/PackageFormat.h"
#include "Package/ScrambledPiece.h"

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <functional>
#include <initializer_list>
#include <string>

using namespace std::chrono_literals;
using namespace Quorbel::Testing;
namespace Sim = Dravin::Simulator::BootCode;
namespace F = Quorbel::Package::PackageFormat;
namespace E = F::FileEntry;
using Layout = PB::PackageLayout;
using Reports = std::vector<ProgressReport>;

namespace {

constexpr std::uint8_t Connect = 0xC0, DeviceInfo = 0xC1, Result = 0xC2, Erase = 0xC3, Write = 0xC4, ReadCrc = 0xC5,
                       Reset = 0xCA, Window = 0xCB;
// Head and Head2 are the two places the controller's directory names. Split is where a flash image
// is cut: the bytes before it form the head part, those behind it the app part.
constexpr std::uint32_t Head = 0x20000, Head2 = 0x60000, Split = 0x1000;

const std::string Start = "start to upgrade the device";
const std::string Done = "upgrade complete";

// Builds plain progress reports: code 0, the given value and no text. Reports that carry a text or
// an error come from one().
Reports steps(std::initializer_list<int> values) {
    Reports reports;
    for (int value : values) {
        reports.push_back({0, value, ""});
    }
    return reports;
}

Reports operator+(Reports first, const Reports& second) {
    first.insert(first.end(), second.begin(), second.end());
    return first;
}

Reports one(int code, int progress, const std::string& text) { return {{code, progress, text}}; }

// The command codes with runs of the same code merged: a batch counts once.
std::vector<std::uint8_t> runsOf(const std::vector<std::uint8_t>& codes) {
    std::vector<std::uint8_t> runs;
    for (std::uint8_t code : codes) {
        if (runs.empty() || runs.back() != code) {
            runs.push_back(code);
        }
    }
    return runs;
}

std::vector<std::uint8_t> operator+(std::vector<std::uint8_t> first, const std::vector<std::uint8_t>& second) {
    first.insert(first.end(), second.begin(), second.end());
    return first;
}

// Writing one region shows as four runs: erase, a CRC read that proves the region blank, write,
// and a CRC read that proves the data.
const std::vector<std::uint8_t> Region{Erase, ReadCrc, Write, ReadCrc};

// nth is the first matching event the rule hits, counted from 1, and times is how many it hits
// from there, with 0 for no limit.
Sim::FaultRule fault(Sim::FaultPoint point, Sim::FaultAction action, std::uint8_t command, int nth = 1, int times = 1) {
    Sim::FaultRule rule;
    rule.point = point;
    rule.action = action;
    rule.command = command;
    rule.nth = nth;
    rule.times = times;
    return rule;
}

Sim::FaultRule refusedWrites(std::uint8_t command, int times = 0) {
    Sim::FaultRule rule = fault(Sim::FaultPoint::HostWrite, Sim::FaultAction::Drop, command, 1, times);
    // Refuses the first frame of a command, so the controller never gets any of it. A send tries
    // that frame three times, so failing four sends takes times = 12.
    rule.sequence = 1;
    return rule;
}

// Offset and width stay at the rule's own defaults, which address the status of a reply; a caller
// can move them to spoil another field.
Sim::FaultRule status(std::uint8_t command, std::uint32_t value, int nth = 1, int times = 0) {
    Sim::FaultRule rule = fault(Sim::FaultPoint::Reply, Sim::FaultAction::SetField, command, nth, times);
    rule.value = value;
    return rule;
}

Sim::BootCodeConfig controller(std::uint8_t directoryMode = 1, std::uint16_t headKind = F::HeadKind::Plain) {
    Sim::BootCodeConfig config;
    config.layout.directoryMode = directoryMode;
    config.layout.directory = {{"app_dir_head", Head, headKind}, {"app_dir_head2", Head2, headKind}};
    return config;
}

// A directory head as a controller's flash holds it, descrambled.
void expectHead(const std::vector<std::uint8_t>& flash, std::size_t at, std::uint16_t kind, std::uint32_t address) {
    auto entry = Quorbel::Package::descrambledPiece<32>(std::span(flash).subspan(at), Quorbel::Product::HeaderSeed);
    // The extra parentheses keep the comma between the template arguments from splitting the
    // macro's argument.
    EXPECT_TRUE((Quorbel::Package::crcHolds<E::Crc, E::CrcCovered>(entry))) << at;
    EXPECT_EQ(E::Kind::read(entry), kind) << at;
    EXPECT_EQ(E::HeadAddress::read(entry), address) << at;
    EXPECT_EQ(E::DataOffset::read(entry), address) << "the offset moves with the address, at " << at;
}

// Equal outside [from, to).
void expectEqualBeside(const std::vector<std::uint8_t>& actual, const std::vector<std::uint8_t>& expected,
                       std::size_t from, std::size_t to) {
    // The comparisons below walk both vectors with the same offsets, so unequal sizes have to end
    // the helper first. The caller must keep from <= to <= size.
    ASSERT_EQ(actual.size(), expected.size());
    EXPECT_TRUE(std::equal(actual.begin(), actual.begin() + from, expected.begin()));
    EXPECT_TRUE(std::equal(actual.begin() + to, actual.end(), expected.begin() + to));
}

}  // namespace

// Upgrades twice for each pair of flash mode and directory mode. The first run finds the base
// absent and writes app, upper copy and base; the second finds it present and writes the app
// alone. Flash mode 16 writes nothing, so that pass ends after the reports and commands.
TEST(SingleLayoutUpgrade, WritesByDirectoryModeAndFlashModeAndAdaptsTheFlashHeaders) {
    struct Expected {
        Reports absent;
        std::vector<std::uint8_t> absentCommands;
        Reports present;
        std::vector<std::uint8_t> presentCommands;
    };
    // In directory mode 1 the app is written first, then the controller restarts and is opened
    // again before the other two regions are written between window commands. The lone Write
    // behind a region is the one that zeroes the head given up.
    const Expected mode1{
        one(0, 0, Start) + steps({3, 5, 7, 31}) + one(0, 32, "reset device") + one(0, 33, "re-open device") +
            steps({38, 39, 41, 43, 45, 69, 71, 73, 75, 99, 99}) + one(0, 100, Done),
        std::vector<std::uint8_t>{Connect, DeviceInfo, ReadCrc} + Region +
            // Before the reset the regions still to write are read; after it, the flash is proved.
            std::vector<std::uint8_t>{Write, ReadCrc, Reset, Connect, ReadCrc, DeviceInfo, Window} + Region +
            std::vector<std::uint8_t>{Window} + Region + std::vector<std::uint8_t>{Window, Result, Reset},
        one(0, 0, Start) + steps({7, 13, 19, 95, 99}) + one(0, 100, Done),
        std::vector<std::uint8_t>{Connect, DeviceInfo, ReadCrc} + Region +
            std::vector<std::uint8_t>{Write, Result, Reset},
    };
    // Directory mode 2 writes its three regions in one session, each behind its own window, and
    // restarts once, at the end.
    const Expected mode2{
        one(0, 0, Start) + steps({4, 6, 8, 32, 34, 36, 38, 62, 64, 66, 68, 92, 99}) + one(0, 100, Done),
        std::vector<std::uint8_t>{Connect, DeviceInfo, ReadCrc, Window} + Region + std::vector<std::uint8_t>{Window} +
            Region + std::vector<std::uint8_t>{Window} + Region + std::vector<std::uint8_t>{Write, Result, Reset},
        one(0, 0, Start) + steps({8, 14, 20, 92, 99}) + one(0, 100, Done),
        std::vector<std::uint8_t>{Connect, DeviceInfo, ReadCrc} + Region +
            std::vector<std::uint8_t>{Write, Result, Reset},
    };
    const Reports nothingWritten = one(0, 0, Start) + steps({99}) + one(0, 100, Done);
    const std::vector<std::uint8_t> nothingCommands{Connect, DeviceInfo, Result, Reset};

    // The kinds expected in the heads after adapting, and what is added to Split for the second
    // head of the upper copy. The sum may fall below zero and wraps in 32 bits: 0x1000 - 0x10000
    // gives 0xFFFF1000, and 0x1000 - 0xF000 gives 0xFFFF2000.
    struct Kinds {
        std::uint32_t flashMode;
        std::uint16_t head, shiftedHead, shiftedHead2;
        std::int64_t head2Delta;
    };
    for (Kinds kinds : {Kinds{0, 0xFFFF, 0xFF00, 0xFF00, -0x10000}, Kinds{1, 0x00FF, 0x0FFF, 0xFFFF, -0xF000},
                        Kinds{16, 0xFF00, 0xFFFF, 0xFFFF, -0x10000}}) {
        for (std::uint8_t directoryMode : {1, 2}) {
            SCOPED_TRACE(testing::Message()
                         << "flash mode " << kinds.flashMode << ", directory mode " << int(directoryMode));
            UpgradeRig rig(controller(directoryMode));
            auto spec = packageDescription(Layout::Single, {0x10, kinds.flashMode, Split, 0x2400});
            ASSERT_EQ(loadPackage(Layout::Single, PB::PackageBuilder::build(spec)), 0);
            const Expected& expected = directoryMode == 1 ? mode1 : mode2;
            const bool writes = kinds.flashMode != 16;

            EXPECT_EQ(rig.upgrade(), 0);
            EXPECT_EQ(ProgressLog::take(), writes ? expected.absent : nothingWritten) << "base absent";
            EXPECT_EQ(runsOf(rig.commands()), writes ? expected.absentCommands : nothingCommands);
            if (!writes) {
                continue;
            }

            const auto image = flashImageOf(spec);
            const std::vector<std::uint8_t> head(image.begin(), image.begin() + Split);
            const std::vector<std::uint8_t> app(image.begin() + Split, image.end());
            const std::uint32_t target = Head2;
            // In flash mode 1 the base starts 0x1000 bytes into the flash, and the bytes in front
            // of it must stay erased.
            const std::uint32_t prefix = kinds.flashMode == 1 ? 0x1000 : 0;
            auto upper = rig.device().readFlash(0x10000, Split);
            // Two heads of 32 bytes each, at 128 and 160, are rewritten in the upper copy; in the
            // base copy below only the first is. The rest must equal the package.
            expectEqualBeside(upper, head, 128, 192);
            // A head's address counts from where its copy starts. For the copy at 0x10000 the
            // target 0x60000 becomes 0x50000; for the base in flash mode 1, which starts at
            // 0x1000, it becomes 0x5F000.
            expectHead(upper, 128, kinds.shiftedHead, target - 0x10000);
            expectHead(upper, 160, kinds.shiftedHead2, static_cast<std::uint32_t>(Split + kinds.head2Delta));
            auto base = rig.device().readFlash(0, prefix + Split);
            EXPECT_EQ(std::vector<std::uint8_t>(base.begin(), base.begin() + prefix),
                      std::vector<std::uint8_t>(prefix, 0xFF));
            expectEqualBeside(std::vector<std::uint8_t>(base.begin() + prefix, base.end()), head, 128, 160);
            expectHead(base, prefix + 128, kinds.head, target - kinds.flashMode * 4096);
            // In directory mode 2 the first app image goes directly behind the base's head part:
            // at 0x1000 in flash mode 0 and 0x2000 in flash mode 1.
            const std::uint32_t slot = directoryMode == 1 ? Head2 : Split + prefix;
            EXPECT_EQ(rig.device().readFlash(slot, static_cast<std::uint32_t>(app.size())), app);
            EXPECT_EQ(rig.device().readFlash(directoryMode == 1 ? Head : Head2, 32), std::vector<std::uint8_t>(32, 0))
                << "the given-up head is zeroed";

            // The base is in place now: the next upgrade writes only the slot image.
            rig.pause(2s);
            // The command log is not emptied between upgrades, so the second run is cut out from
            // this position.
            const std::size_t before = rig.commands().size();
            EXPECT_EQ(rig.upgrade(), 0);
            EXPECT_EQ(ProgressLog::take(), expected.present) << "base present";
            auto commands = rig.commands();
            EXPECT_EQ(runsOf({commands.begin() + static_cast<std::ptrdiff_t>(before), commands.end()}),
                      expected.presentCommands);
            // Directory mode 1 writes the same place again, while mode 2 now fills the first
            // head's place, which the first upgrade left alone.
            EXPECT_EQ(rig.device().readFlash(directoryMode == 1 ? Head2 : Head, static_cast<std::uint32_t>(app.size())),
                      app);
        }
    }
}

// Each case upgrades once without faults to put the base in place, so that the second upgrade has
// a single region to write and its progress values show the rounds. A round starts at 1 + 18n and
// adds 6 for the erase, the blank check and the write that succeeds, as in 7, 13, 19.
TEST(SingleLayoutUpgrade, RetriesARegionFiveTimesAndReportsTheLastFailure) {
    const auto app = flashImageOf(packageDescription(Layout::Single));
    std::uint32_t programmed = 0;
    // Finds the first app byte with a 0 bit in it. A bit stuck at 1 under a 0xFF byte would change
    // nothing, and the verify case needs a mismatch.
    while (app[Split + programmed] == 0xFF) {
        ++programmed;
    }
    struct Case {
        const char* name;
        std::function<void(UpgradeRig&)> arrange;
        int result;
        Reports reports;
    };
    // Four failed erases use up four rounds, so the fifth reports 7 + 72 = 79, then 85 and 91. An
    // erase that fails each time stops at 1 + 72 = 73. A read the controller refuses ends as -15,
    // one that succeeds but shows wrong contents as -16. The write error is reported with progress
    // 0, unlike the others.
    const Case cases[] = {
        {"a clean region", [](UpgradeRig&) {}, 0, steps({7, 13, 19, 95, 99}) + one(0, 100, Done)},
        {"an erase that fails four times", [](UpgradeRig& r) { r.device().addFault(refusedWrites(Erase, 4 * 3)); }, 0,
         steps({79, 85, 91, 95, 99}) + one(0, 100, Done)},
        {"an erase that always fails", [](UpgradeRig& r) { r.device().addFault(refusedWrites(Erase)); }, -14,
         one(-14, 73, "ERROR: Failed to erase flash")},
        {"a blank check the controller refuses", [](UpgradeRig& r) { r.device().addFault(status(ReadCrc, 2, 2)); }, -15,
         steps({7, 25, 43, 61, 79}) + one(-15, 79, "ERROR: Failed to verify flash ff")},
        {"a bit stuck at 0 in the erased region",
         [](UpgradeRig& r) { r.device().editFlash([](Sim::FlashMemory& f) { f.setStuckBits(Head2 + 5, 0x01, 0); }); },
         -16, steps({7, 25, 43, 61, 79}) + one(-16, 79, "ERROR: Failed to verify flash ff data")},
        {"writes that always fail", [](UpgradeRig& r) { r.device().addFault(refusedWrites(Write)); }, -10,
         steps({7, 13, 25, 31, 43, 49, 61, 67, 79, 85}) + one(-10, 0, "ERROR: Failed to write flash")},
        {"verify reads the controller refuses",
         [](UpgradeRig& r) {
             // The first CRC read of the second upgrade looks for the base. After it come a blank
             // check and a verify in each round, so the verifies are reads 3, 5, 7, 9 and 11. The
             // blank-check case above starts at read 2 instead.
             for (int nth : {3, 5, 7, 9, 11}) {
                 r.device().addFault(status(ReadCrc, 2, nth, 1));
             }
         },
         -15,
         steps({7, 13, 19, 25, 31, 37, 43, 49, 55, 61, 67, 73, 79, 85, 91}) +
             one(-15, 91, "ERROR: Failed to verify flash")},
        {"a bit stuck at 1 under the written data",
         [&](UpgradeRig& r) {
             r.device().editFlash([&](Sim::FlashMemory& f) { f.setStuckBits(Head2 + programmed, 0, 0xFF); });
         },
         -16,
         steps({7, 13, 19, 25, 31, 37, 43, 49, 55, 61, 67, 73, 79, 85, 91}) +
             one(-16, 91, "ERROR: Failed to verify flash data")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UpgradeRig rig(controller(1));
        ASSERT_EQ(loadPackage(Layout::Single, PB::PackageBuilder::build(packageDescription(Layout::Single))), 0);
        ASSERT_EQ(rig.upgrade(), 0) << "puts the base in place";
        rig.pause(2s);
        // Throws away the first upgrade's reports; the comparison below covers the second upgrade
        // only.
        ProgressLog::take();
        // Faults are added now because the first upgrade would have met them and left no base.
        c.arrange(rig);
        EXPECT_EQ(rig.upgrade(), c.result);
        EXPECT_EQ(ProgressLog::take(), one(0, 0, Start) + c.reports);
    }

    UpgradeRig rig(controller(1));
    ASSERT_EQ(loadPackage(Layout::Single, PB::PackageBuilder::build(packageDescription(Layout::Single))), 0);
    rig.device().addFault(refusedWrites(Write));
    EXPECT_EQ(rig.upgrade(nullptr), -10) << "without a callback the upgrade runs the same";
    EXPECT_TRUE(ProgressLog::take().empty());
}

TEST(SingleLayoutUpgrade, ReopensAControllerThatComesBackLateOrGivesUp) {
    const Reports beforeReset = one(0, 0, Start) + steps({3, 5, 7, 31}) + one(0, 32, "reset device");
    {
        auto config = controller(1);
        // The first try to open comes 1.5 s after the reset, the next ones 2 s apart. The tries at
        // 1.5 s and 3.5 s find nobody and the one at 5.5 s succeeds, which explains the reports
        // 33, 34 and 35.
        config.resetDowntime = 4500ms;
        UpgradeRig rig(config);
        ASSERT_EQ(loadPackage(Layout::Single, PB::PackageBuilder::build(packageDescription(Layout::Single))), 0);
        EXPECT_EQ(rig.upgrade(), 0);
        auto reports = ProgressLog::take();
        // Keeps the part up to the re-opening; the regions written after it are covered by another
        // test.
        reports.resize(beforeReset.size() + 4);
        EXPECT_EQ(reports, beforeReset + one(0, 33, "re-open device") + one(0, 34, "re-open device") +
                               one(0, 35, "re-open device") + steps({38}));
    }
    {
        auto config = controller(1);
        // No downtime value means that the controller stays away for good, so the five tries run
        // out and the upgrade ends with -5.
        config.resetDowntime = std::nullopt;
        UpgradeRig rig(config);
        ASSERT_EQ(loadPackage(Layout::Single, PB::PackageBuilder::build(packageDescription(Layout::Single))), 0);
        EXPECT_EQ(rig.upgrade(), -5);
        Reports reopening;
        for (int progress = 33; progress <= 37; ++progress) {
            reopening = reopening + one(0, progress, "re-open device");
        }
        EXPECT_EQ(ProgressLog::take(), beforeReset + reopening + one(-5, 37, "ERROR: Failed to open device"));
        // The connect failure is printed once, not once for each of the five tries.
        EXPECT_EQ(rig.record().count("ERROR: Failed to connect device = F, error code = -1\n"), 1);
        // The pause that belongs to the reset, one more before the first try, then 2 s after each
        // of the five failed tries.
        const std::vector<std::chrono::milliseconds> pauses{500ms, 1000ms, 2000ms, 2000ms, 2000ms, 2000ms, 2000ms};
        // Guards the subtraction from end() in the next check, which would leave the list if there
        // were fewer sleeps.
        ASSERT_GE(rig.record().sleeps.size(), pauses.size());
        EXPECT_TRUE(std::equal(pauses.begin(), pauses.end(), rig.record().sleeps.end() - pauses.size()));
        EXPECT_EQ(rig.host().closeCalls(), 1 + 5 + 1) << "after the reset, after each failed try, and the host's";
    }
}

// After the reset half-way, a try that reaches another unit of the model tells it apart by its
// flash, whether that holds nothing or this very package already: it is reported, is written
// nothing, and the next try reaches the controller that was reset, which ends as upgraded as one
// that met no other.
TEST(SingleLayoutUpgrade, ReopensOnlyTheControllerThatShowsTheFlashItHadBeforeTheReset) {
    const auto package = PB::PackageBuilder::build(packageDescription(Layout::Single));
    const std::uint32_t flashSize = controller().flashSize;
    // An upgrade without a twin gives the flash that the disturbed upgrades must end with, byte
    // for byte.
    std::vector<std::uint8_t> upgraded;
    {
        UpgradeRig alone(controller(1));
        ASSERT_EQ(loadPackage(Layout::Single, package), 0);
        ASSERT_EQ(alone.upgrade(), 0);
        upgraded = alone.device().readFlash(0, flashSize);
    }
    const Reports beforeReset = one(0, 0, Start) + steps({3, 5, 7, 31}) + one(0, 32, "reset device");
    // The mismatch is reported as -23 but does not end the upgrade: the next try follows and
    // upgrade() still returns 0.
    const Reports reopened = one(0, 33, "re-open device") +
                             one(-23, 33, "ERROR: the re-opened device is not the device being upgraded") +
                             one(0, 34, "re-open device") + steps({38});
    struct Twin {
        const char* name;
        std::vector<std::uint8_t> flash;
    };
    for (const Twin& t : {Twin{"an erased twin", {}}, Twin{"a twin upgraded with the package before", upgraded}}) {
        SCOPED_TRACE(t.name);
        UpgradeRig rig(controller(1));
        ASSERT_EQ(loadPackage(Layout::Single, package), 0);
        // The twin shares the rig's clock and feeds its replies into the same host, so to the
        // library it looks like whatever answers on the link.
        Sim::BootCode twin(controller(1), rig.time(), HostHarness::feed);
        if (!t.flash.empty()) twin.editFlash([&](Sim::FlashMemory& flash) { flash.load(0, t.flash); });
        const auto twinBefore = twin.readFlash(0, flashSize);
        // From the reset until the library closes its first try again, frames reach the twin.
        int closesAtReset = -1;
        // Stays at -1 until the controller restarts, which keeps the frames before the reset away
        // from the twin.
        rig.device().setRestartNotice([&](bool) { closesAtReset = rig.host().closeCalls(); });
        rig.host().setDevice([&](std::span<const std::uint8_t> frame) {
            // With n closes at the reset, the library's close after it makes n + 1 and the twin
            // still answers. The close of the rejected try makes n + 2, and from there frames
            // reach the rig's own controller again.
            const bool toTwin = closesAtReset >= 0 && rig.host().closeCalls() < closesAtReset + 2;
            return (toTwin ? twin : rig.device()).receiveFrame(frame);
        });

        EXPECT_EQ(rig.upgrade(), 0);

        auto reports = ProgressLog::take();
        // Without this check resize could lengthen a short list with empty reports and blur what
        // went wrong.
        ASSERT_GE(reports.size(), beforeReset.size() + reopened.size());
        reports.resize(beforeReset.size() + reopened.size());
        EXPECT_EQ(reports, beforeReset + reopened);
        const auto twinCommands = runsOf([&] {
            std::vector<std::uint8_t> codes;
            for (const auto& entry : twin.commandLog()) codes.push_back(entry.command);
            return codes;
        }());
        // One kind of question after the connect is enough to tell the twin apart: it is not even
        // asked for its device information.
        EXPECT_EQ(twinCommands, (std::vector<std::uint8_t>{Connect, ReadCrc})) << "asked, never written";
        EXPECT_EQ(twin.readFlash(0, flashSize), twinBefore);
        EXPECT_EQ(rig.device().readFlash(0, flashSize), upgraded);
    }
}

// Checks result code and report text for each reason to stop, and that no erase took place. Some
// cases end before the start report, others after it, at progress 99.
TEST(Upgrade, RefusesBeforeWritingWithThePartsCodesAndTexts) {
    auto shortHead = [] {
        // A head whose split point leaves no room for the flash header at 128.
        PB::PackageEditor editor(PB::PackageBuilder::build(packageDescription(Layout::Single)));
        editor.fileEntry(editor.find(F::DirectoryEntry::FlashImageType), 0, [](std::span<std::uint8_t> f) {
            // The entry is rebuilt from zeros as the last one, a plain directory head with its
            // address at 64. The head part is then 64 bytes long and ends before offset 128, so
            // the upgrade stops with -21.
            std::fill(f.begin(), f.end(), 0);
            E::Kind::write(f, F::HeadKind::Plain);
            E::HeadAddress::write(f, 64);
            E::Flags::write(f, E::MayBeHeadFlag);
            E::Last::write(f, 1);
            const auto& name = E::AppDirHeadName;
            std::copy(name.begin(), name.end(), E::Name::in(f).begin());
        });
        return editor.bytes();
    };
    struct Case {
        const char* name;
        std::function<void(Sim::BootCodeConfig&)> configure;
        std::function<void(UpgradeRig&)> arrange;
        int result;
        Reports reports;
    };
    auto none = [](auto&) {};
    auto loaded = [](UpgradeRig&) {
        ASSERT_EQ(loadPackage(Layout::Single, PB::PackageBuilder::build(packageDescription(Layout::Single))), 0);
    };
    // In flash mode 16 nothing is written and the upgrade goes straight to asking for the result,
    // so the two result failures can be tested without an erase.
    auto loadedMode16 = [](UpgradeRig&) {
        ASSERT_EQ(
            loadPackage(Layout::Single, PB::PackageBuilder::build(packageDescription(Layout::Single, {0x10, 16}))), 0);
    };
    const Case cases[] = {
        {"no package", none, [](UpgradeRig&) {}, -18, one(-18, 0, "ERROR: no firmware data")},
        {"a package of the other layout", none,
         [](UpgradeRig&) {
             ASSERT_EQ(loadPackage(Layout::Single, PB::PackageBuilder::build(packageDescription(Layout::Single))), 0);
             // Set after loading, the switch makes the library look for the other layout's
             // package, and it finds none.
             QB_setDualUbootEnabled(1);
         },
         -18, one(-18, 0, "ERROR: no firmware data")},
        {"a controller that refuses the key", [](auto& c) { c.acceptedKeys = {0x1234}; }, loaded, -3,
         one(-3, 0, "ERROR:The firmware KEY does not macth the device KEY")},
        {"no device information", none,
         [&](UpgradeRig& r) {
             loaded(r);
             r.device().addFault(fault(Sim::FaultPoint::Reply, Sim::FaultAction::Drop, DeviceInfo, 1, 0));
         },
         -9, one(-9, 0, "ERROR: Failed to query device version")},
        {"a flash header that fails its CRC", none,
         [&](UpgradeRig& r) {
             loaded(r);
             // The rule is moved from the status to the two bytes at 24, where the stored
             // information begins, so the reply is accepted but its flash header fails the CRC.
             auto broken = status(DeviceInfo, 0x5A5A);
             broken.offset = 24;
             broken.width = 2;
             r.device().addFault(broken);
         },
         -4, one(-4, 0, "ERROR: Firmware and device don't match")},
        {"no image for the controller's page size", [](auto& c) { c.layout.pageSize = 256; }, loaded, -4,
         one(-4, 0, "ERROR: Firmware and device don't match")},
        {"no upgrade result", none,
         [&](UpgradeRig& r) {
             loadedMode16(r);
             r.device().addFault(fault(Sim::FaultPoint::Reply, Sim::FaultAction::Drop, Result, 1, 0));
         },
         -17, one(0, 0, Start) + steps({99}) + one(-17, 99, "ERROR: Failed to get upgrade result")},
        {"a controller that reports a failed upgrade", [](auto& c) { c.resultStatus = 5; }, loadedMode16, -17,
         one(0, 0, Start) + steps({99}) + one(-17, 99, "ERROR: Failed to get upgrade result")},
        {"a head image shorter than its flash header", none,
         [&](UpgradeRig&) { ASSERT_EQ(loadPackage(Layout::Single, shortHead()), 0); }, -21,
         one(-21, 98, "flash header lies beyond the end of the image")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // configure changes the finished default, so a case names just the setting it is about.
        auto config = controller(1);
        c.configure(config);
        UpgradeRig rig(config);
        c.arrange(rig);
        EXPECT_EQ(rig.upgrade(), c.result);
        EXPECT_EQ(ProgressLog::take(), c.reports);
        auto commands = rig.commands();
        EXPECT_EQ(std::count(commands.begin(), commands.end(), Erase), 0) << "nothing was erased";
    }
}

TEST(TripleLayoutUpgrade, WritesBothSlotsWithDualBackupAndTheBootCopyInFront) {
    // In this layout the app images lie 0x10000 above the directory heads, at 0x70000 and 0x30000.
    const std::uint32_t slot2 = Head2 + 0x10000, slot1 = Head + 0x10000;
    const std::vector<std::uint8_t> writes{Connect, DeviceInfo};
    struct Case {
        bool dual;
        bool tripleUboot;
        Reports reports;
        std::vector<std::uint8_t> commands;
    };
    // Without dual backup one app image is written and the first slot's head is zeroed. With it,
    // that head is zeroed too at first; the second image follows only after the controller has
    // restarted, been opened again and shown its flash. The boot copy in front is switched on in
    // the first case and off in the second.
    const Case cases[] = {
        {false, true, one(0, 0, Start) + steps({6, 11, 16, 80, 82, 82, 82, 90, 91, 91, 91, 98, 99}) + one(0, 100, Done),
         writes + Region + std::vector<std::uint8_t>{Write, Window} + Region + std::vector<std::uint8_t>{Window} +
             Region + std::vector<std::uint8_t>{Window, Result, Reset}},
        {true, false,
         one(0, 0, Start) + steps({3, 5, 7, 40, 42, 42, 42, 50, 51, 51, 51, 60}) + one(0, 61, "reset device") +
             one(0, 62, "re-open device") + steps({62, 63, 67, 69, 71, 95, 99}) + one(0, 100, Done),
         writes + Region + std::vector<std::uint8_t>{Write, Window} + Region + std::vector<std::uint8_t>{Window} +
             Region + std::vector<std::uint8_t>{Window, ReadCrc, Reset, Connect, ReadCrc, DeviceInfo} + Region +
             std::vector<std::uint8_t>{Result, Reset}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dual ? "with dual backup" : "without dual backup");
        UpgradeRig rig(controller(1, F::HeadKind::Triple));
        auto spec = packageDescription(Layout::Triple);
        spec.tripleUboot = c.tripleUboot;
        ASSERT_EQ(loadPackage(Layout::Triple, PB::PackageBuilder::build(spec)), 0);
        QB_setDualBackupBurning(c.dual ? 1 : 0);
        EXPECT_EQ(rig.upgrade(), 0);
        EXPECT_EQ(ProgressLog::take(), c.reports);
        EXPECT_EQ(runsOf(rig.commands()), c.commands);

        const auto image = flashImageOf(spec);
        const std::vector<std::uint8_t> head(image.begin(), image.begin() + Split);
        const std::vector<std::uint8_t> app(image.begin() + Split, image.end());
        const auto appSize = static_cast<std::uint32_t>(app.size());
        EXPECT_EQ(rig.device().readFlash(slot2, appSize), app);
        // Without dual backup only the 32 zeroed bytes of the head are checked.
        EXPECT_EQ(rig.device().readFlash(slot1, c.dual ? appSize : 32),
                  c.dual ? app : std::vector<std::uint8_t>(32, 0));
        // Both copies of the head part must match the package exactly; no heads are adapted as
        // they are in the single layout.
        EXPECT_EQ(rig.device().readFlash(0x10000, Split), head);
        auto prefix = rig.device().readFlash(0, 0x1000);
        // With the boot copy the first 0x1000 bytes of the head part also stand at address 0;
        // without it that area stays erased.
        EXPECT_EQ(prefix, c.tripleUboot ? std::vector<std::uint8_t>(head.begin(), head.begin() + 0x1000)
                                        : std::vector<std::uint8_t>(0x1000, 0xFF));
        EXPECT_EQ(rig.device().readFlash(0x1000, Split), head);
    }
}

TEST(TripleLayoutUpgrade, NeedsATripleHeadAndAnswersMinus20WithoutDeviceInformation) {
    {
        UpgradeRig rig(controller(1, F::HeadKind::Plain));
        ASSERT_EQ(loadPackage(Layout::Triple, PB::PackageBuilder::build(packageDescription(Layout::Triple))), 0);
        EXPECT_EQ(rig.upgrade(), -4);
        EXPECT_EQ(ProgressLog::take(), one(-4, 0, "ERROR: Firmware and device don't match"));
    }
    for (Layout layout : {Layout::Single, Layout::Triple}) {
        UpgradeRig rig(controller(1, F::HeadKind::Triple));
        ASSERT_EQ(loadPackage(layout, PB::PackageBuilder::build(packageDescription(layout))), 0);
        QB_DEVICE_HANDLE handle = QB_openDevice("F");
        ASSERT_NE(handle, 0u);
        // The device is opened before the fault is added, so the handle is valid and the query
        // alone fails.
        rig.device().addFault(fault(Sim::FaultPoint::Reply, Sim::FaultAction::Drop, DeviceInfo, 1, 0));
        char pid[16];
        char vid[4];
        // The triple layout answers with its own code, the single layout passes on the time-out
        // result 12. The upgrade below reports -9 for both.
        EXPECT_EQ(QB_getDevicePidVid(handle, pid, 16, vid, 4), layout == Layout::Triple ? -20 : 12);
        EXPECT_EQ(QB_upgradeDeviceByHandle(handle, &ProgressLog::record), -9);
        EXPECT_EQ(ProgressLog::take(), one(-9, 0, "ERROR: Failed to query device version"));
        EXPECT_EQ(QB_closeDevice(handle), 0);
    }
}

TEST(DeviceOperations, CheckHandlesOwnRecordsAndCopyBoundedTexts) {
    UpgradeRig rig;
    ASSERT_EQ(loadPackage(Layout::Single, PB::PackageBuilder::build(packageDescription(Layout::Single))), 0);
    // Zero and a handle with all bits set, neither of which QB_openDevice has given out.
    for (QB_DEVICE_HANDLE invalid : {QB_DEVICE_HANDLE{0}, ~QB_DEVICE_HANDLE{0}}) {
        EXPECT_EQ(QB_closeDevice(invalid), -8);
        EXPECT_EQ(QB_resetDevice(invalid), -8);
        EXPECT_EQ(QB_upgradeDeviceByHandle(invalid, &ProgressLog::record), -8);
        EXPECT_EQ(ProgressLog::take(), one(-8, 0, "ERROR: invalid device hadnle"));
    }
    EXPECT_EQ(rig.host().closeCalls(), 0);
    EXPECT_TRUE(rig.host().writes().empty()) << "nothing is sent for an invalid handle";

    QB_DEVICE_HANDLE handle = QB_openDevice("F");
    ASSERT_NE(handle, 0u);
    std::array<char, 20> pid;
    std::array<char, 8> vid;
    // The filler shows which bytes a call touched. With room to spare the 11 characters are
    // followed by 9 zeros, up to the length passed in.
    pid.fill('x');
    vid.fill('x');
    ASSERT_EQ(QB_getDevicePidVid(handle, pid.data(), 20, vid.data(), 8), 0);
    EXPECT_EQ(std::string(pid.data(), 20), std::string("QB-BOOT-SIM") + std::string(9, '\0'));
    EXPECT_EQ(std::string(vid.data(), 8), std::string("3A7F") + std::string(4, '\0'));
    pid.fill('x');
    vid.fill('x');
    // With lengths 2 and 1 the texts are cut and get no terminating zero, so a caller must not
    // read such a buffer as a C string.
    ASSERT_EQ(QB_getDevicePidVid(handle, pid.data(), 2, vid.data(), 1), 0);
    EXPECT_EQ(std::string(pid.data(), 3), "QBx") << "never beyond the caller's length";
    EXPECT_EQ(std::string(vid.data(), 2), "3x");
    EXPECT_EQ(QB_getDevicePidVid(handle, nullptr, 16, vid.data(), 4), -8);
    EXPECT_EQ(QB_closeDevice(handle), 0);
    EXPECT_EQ(rig.host().closeCalls(), 1);
    EXPECT_EQ(QB_closeDevice(handle), -8) << "a closed handle is no handle";
    EXPECT_EQ(QB_resetDevice(handle), -8);
    EXPECT_EQ(QB_getDevicePidVid(handle, pid.data(), 16, vid.data(), 4), -8);
    // The calls on the closed handle did not close the link a second time.
    EXPECT_EQ(rig.host().closeCalls(), 1);

    EXPECT_EQ(QB_openDevice(nullptr), 0u);
    EXPECT_EQ(rig.host().closeCalls(), 1) << "no link was opened";
}

// A missing name fails as -5 before a link exists, a failed handshake as -2 after one was opened.
// The close counts show that the link is given back both on success and after a failed connect.
TEST(DeviceOperations, UpgradeByNameOpensConnectsAndClosesItsOwnLink) {
    {
        UpgradeRig rig;
        // Flash mode 16 keeps this upgrade short: it has nothing to write, so its reports are
        // start, 99 and done.
        ASSERT_EQ(
            loadPackage(Layout::Single, PB::PackageBuilder::build(packageDescription(Layout::Single, {0x10, 16}))), 0);
        EXPECT_EQ(QB_upgradeDevice(nullptr, &ProgressLog::record), -5);
        EXPECT_EQ(ProgressLog::take(), one(-5, 0, "ERROR: Failed to open device"));
        EXPECT_EQ(QB_upgradeDevice("F", &ProgressLog::record), 0);
        EXPECT_EQ(ProgressLog::take(), one(0, 0, Start) + steps({99}) + one(0, 100, Done));
        EXPECT_EQ(rig.host().closeCalls(), 1);
        QB_setDualUbootEnabled(1);
        EXPECT_EQ(QB_upgradeDevice("F", &ProgressLog::record), -18);
        EXPECT_EQ(ProgressLog::take(), one(-18, 0, "ERROR: no firmware data"));
    }
    {
        auto config = controller(1);
        // The controller then echoes an id the host does not expect, which makes the handshake
        // fail although the link opens.
        config.sdkId = 0x11111111;
        UpgradeRig rig(config);
        ASSERT_EQ(loadPackage(Layout::Single, PB::PackageBuilder::build(packageDescription(Layout::Single))), 0);
        EXPECT_EQ(QB_openDevice("F"), 0u);
        EXPECT_EQ(rig.host().closeCalls(), 1) << "a link whose connect failed is closed";
        EXPECT_EQ(QB_upgradeDevice("F", &ProgressLog::record), -2);
        EXPECT_EQ(ProgressLog::take(), one(-2, 0, "ERROR: Failed to init device"));
        // One close from the failed QB_openDevice and one from the failed upgrade.
        EXPECT_EQ(rig.host().closeCalls(), 2);
    }
}

// Uses package files from a folder set by the build. One controller first refuses the keyed
// package and then, on the same rig, takes the other, which shows that a refusal leaves nothing
// behind that blocks the next upgrade.
TEST(SamplePackages, AControllerThatRefusesTheKeyTakesTheNoKeyVariant) {
    const std::filesystem::path folder = QUORBEL_SAMPLE_PACKAGES_DIR;
    auto read = [&](const char* name) {
        std::ifstream in(folder / "RowanLite" / name, std::ios::binary);
        // Binary mode and the raw stream iterators keep each byte as it is. A file that cannot be
        // opened gives an empty vector.
        return std::vector<std::uint8_t>{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    };
    auto config = controller(1);
    config.acceptedKeys = {0};
    UpgradeRig rig(config);
    ASSERT_EQ(loadPackage(Layout::Single, read("WB_PQ4201_V664_Key.ufw")), 0);
    EXPECT_EQ(rig.upgrade(), -3);
    // The key is judged by the device information query, so the attempt ends after two commands.
    EXPECT_EQ(rig.commands(), (std::vector<std::uint8_t>{Connect, DeviceInfo})) << "nothing written, no reset";
    ASSERT_EQ(loadPackage(Layout::Single, read("WB_PQ4201_V664_No_Key.ufw")), 0);
    EXPECT_EQ(rig.upgrade(), 0);
    // The log now holds the reports of both upgrades, so just the last one is compared.
    auto reports = ProgressLog::take();
    ASSERT_FALSE(reports.empty());
    EXPECT_EQ(reports.back(), (ProgressReport{0, 100, Done}));
    const auto& set = rig.core().singleLayoutState().imageSets[1];
    // The app image is taken from the library's own state after loading, since no package
    // description exists for a ready-made file.
    EXPECT_EQ(rig.device().readFlash(Head2, static_cast<std::uint32_t>(set.appImage.size())), set.appImage);
}
