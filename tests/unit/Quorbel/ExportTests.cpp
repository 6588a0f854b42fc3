/*
 * Checks the C interface from two sides. The built library file is listed with nm and loaded with
 * dlopen, so that its dynamic symbols and calls through them are tested. The other tests call the
 * same functions directly, where a HostHarness puts a core with a virtual or a failing platform
 * behind them. Effects are then read from that core, so a harness has to live through the calls it
 * is meant to observe.
 */
#include "HostHarness.h"
#include "VirtualTime.h"

#include "QuorbelCore.h"
#include "quorbel.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <memory>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>

using Quorbel::Testing::HostHarness;
using Quorbel::Testing::PlatformRecord;
using Quorbel::Testing::VirtualPlatform;
using Quorbel::Testing::VirtualTime;

namespace {

// Compared for equality with the library's symbol list, so a name added to or removed from the
// interface must be changed here too.
const std::set<std::string> Exports = {
    "QB_registerGipOperations", "QB_handleGipData",
    "QB_setSdkAndToolId",       "QB_setDualUbootEnabled",
    "QB_setDualBackupBurning",  "QB_loadFirmwareData",
    "QB_getFirmwarePidVid",     "QB_getFirmwareDataCRC",
    "QB_getFirmwareOrigCRC",    "QB_openDevice",
    "QB_closeDevice",           "QB_resetDevice",
    "QB_getDevicePidVid",       "QB_upgradeDeviceByHandle",
    "QB_upgradeDevice",
};

// popen succeeds as soon as the shell starts, so an nm that cannot run shows up as an empty set
// rather than as the exception; the comparison with Exports then fails.
std::set<std::string> definedDynamicSymbols(const std::string& file) {
    std::string command = "nm -D --defined-only '" + file + "'";
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    if (!pipe) {
        throw std::runtime_error("cannot run nm");
    }
    std::set<std::string> names;
    std::array<char, 512> line;
    while (std::fgets(line.data(), line.size(), pipe.get()) != nullptr) {
        std::istringstream fields(line.data());
        std::string address, kind, name;
        // A line such as "0000000000001130 T QB_openDevice" gives the name as its third field; a
        // line with fewer fields is skipped.
        if (fields >> address >> kind >> name) {
            names.insert(name);
        }
    }
    return names;
}

// Events whose signalling fails, to prove that no exception leaves an exported function.
class FailingEventsPlatform final : public Quorbel::Platform::PlatformServices {
public:
    FailingEventsPlatform(VirtualTime& time, PlatformRecord& record) : inner_(time, record) {}

    // Creating an event works; the error comes when the library sets or resets it. A wait returns
    // false at once and lets no virtual time pass.
    std::unique_ptr<Quorbel::Platform::NamedEvent> createEvent(std::string_view) override {
        return std::make_unique<FailingEvent>();
    }
    void sleep(std::chrono::milliseconds d) override { inner_.sleep(d); }
    std::uint64_t systemTimeAsFileTime() override { return inner_.systemTimeAsFileTime(); }
    void randomBytes(std::span<std::uint8_t> out) override { inner_.randomBytes(out); }
    void consoleWrite(std::string_view text) override { inner_.consoleWrite(text); }

private:
    struct FailingEvent final : Quorbel::Platform::NamedEvent {
        void set() override { throw std::runtime_error("event failed"); }
        void reset() override { throw std::runtime_error("event failed"); }
        bool waitFor(std::chrono::nanoseconds) override { return false; }
    };
    VirtualPlatform inner_;
};

}  // namespace

TEST(Exports, TheSharedLibraryExportsExactlyTheFifteenFunctions) {
    EXPECT_EQ(definedDynamicSymbols(QUORBEL_LIBRARY_FILE), Exports);
}

TEST(Exports, TheSharedLibraryTakesAndRefusesFramesThroughItsInterface) {
    // Kept mapped, as the application keeps it: its process-wide state is never freed.
    std::unique_ptr<void, int (*)(void*)> library(dlopen(QUORBEL_LIBRARY_FILE, RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE),
                                                  dlclose);
    // RTLD_NOW has resolved the library's functions by here, so an undefined one fails this load
    // and not a later call.
    ASSERT_TRUE(library) << dlerror();
    for (const std::string& name : Exports) {
        EXPECT_NE(dlsym(library.get(), name.c_str()), nullptr) << name;
    }
    // decltype takes the signature from the header, while the address comes from the loaded
    // library.
    auto registerOperations =
        reinterpret_cast<decltype(&QB_registerGipOperations)>(dlsym(library.get(), "QB_registerGipOperations"));
    auto handleGipData = reinterpret_cast<decltype(&QB_handleGipData)>(dlsym(library.get(), "QB_handleGipData"));
    ASSERT_TRUE(registerOperations && handleGipData);

    EXPECT_EQ(registerOperations(nullptr, nullptr, nullptr), 0);
    // The last 56 bytes of a buffer are the frame, so in this one of 64 frame byte 0 is
    // message[8], and a length of 55 is one byte too short.
    std::array<std::uint8_t, 64> message{};
    EXPECT_EQ(handleGipData(nullptr, 64), -8);
    EXPECT_EQ(handleGipData(message.data(), 55), -8);
    EXPECT_EQ(handleGipData(message.data(), 64), -8) << "neither data nor acknowledgement";
    message[8] = 0x4C;
    message[9] = 10;
    message[10] = 1;
    EXPECT_EQ(handleGipData(message.data(), 64), -8) << "no frame awaits an acknowledgement";
    // Count 10 and sequence 1 stay from the acknowledgement; with kind 0x4A and a length of 20
    // they make the first frame of a ten-frame reply.
    message[8] = 0x4A;
    message[11] = 20;
    EXPECT_EQ(handleGipData(message.data(), 64), 0) << "a reply frame is taken";
}

TEST(Exports, NoExceptionLeavesTheInterface) {
    VirtualTime time;
    PlatformRecord record;
    HostHarness host(std::make_unique<FailingEventsPlatform>(time, record));
    EXPECT_EQ(QB_registerGipOperations(nullptr, nullptr, nullptr), QB_ERROR_INIT_COMMNICATION);
    // Frame 1 of 1 completes a reply at once, which signals the waiter and so reaches the throwing
    // event. The frame is passed bare, without the 8 bytes that HostHarness::feed puts in front.
    std::array<std::uint8_t, 56> lastFrame{0x4A, 1, 1, 10};
    EXPECT_EQ(QB_handleGipData(lastFrame.data(), 56), QB_ERROR_INVALID_PARAMS);
}

TEST(Exports, AnyNonZeroFlagSelectsTheTripleLayout) {
    VirtualTime time;
    PlatformRecord record;
    HostHarness host(std::make_unique<VirtualPlatform>(time, record));
    Quorbel::QuorbelCore& core = host.core();
    EXPECT_FALSE(core.tripleLayoutSelected());
    EXPECT_EQ(&core.selectedLayoutState(), &core.singleLayoutState());
    // The value with just the top bit set would be lost by a test of the low bits.
    for (std::uint32_t flag : {1u, 2u, 0x80000000u}) {
        QB_setDualUbootEnabled(flag);
        EXPECT_TRUE(core.tripleLayoutSelected()) << flag;
        EXPECT_EQ(&core.selectedLayoutState(), &core.tripleLayoutState());
    }
    QB_setDualUbootEnabled(0);
    EXPECT_EQ(&core.selectedLayoutState(), &core.singleLayoutState());

    QB_setDualBackupBurning(1);
    EXPECT_TRUE(core.dualBackupBurning());
    EXPECT_FALSE(core.tripleLayoutSelected()) << "the backup flag does not choose the layout";
    // 0xFFFF is the value before any load; a load without a key leaves 0, so the two can be told
    // apart.
    EXPECT_EQ(core.singleLayoutState().firmwareKey, 0xFFFF) << "no package loaded yet";
    EXPECT_FALSE(core.singleLayoutState().firmwareLoaded);
}

TEST(Exports, TheIdsReachTheNextConnect) {
    VirtualTime time;
    PlatformRecord record;
    HostHarness host(std::make_unique<VirtualPlatform>(time, record));
    // A reference into the core, so the change made by the call below is seen through it.
    auto& state = host.core().protocolState();
    EXPECT_EQ(state.sdkId, Quorbel::Product::SdkId);
    EXPECT_EQ(state.toolId, Quorbel::Product::ToolId);
    EXPECT_EQ(state.sessionSeed, Quorbel::Product::ToolId);
    QB_setSdkAndToolId(0x01020304, 0x0506);
    EXPECT_EQ(state.sdkId, 0x01020304u);
    EXPECT_EQ(state.toolId, 0x0506);
    EXPECT_EQ(state.sessionSeed, Quorbel::Product::ToolId) << "the seed changes only at a connect";
}
