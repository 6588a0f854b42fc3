// Whole triple-layout upgrades of a 256 KiB application through the library's exported
// functions, against the simulated boot code.
//
// Timed per upgrade: open, upgrade, close, as a host calls them. The host's reset afterwards
// is left out: it is a fixed 500 ms pause and the controller's restart, no link work, and
// would only add a constant. Dual backup stays off, so the upgrade itself has no restart and
// none of the library's fixed pauses; any pause that still happens is counted.
//
// Both cases run on real time. With zero latency the controller answers inside the library's
// write call, so the time is the library's own cost per frame (the simulated controller's
// work included: an upper bound). With 2 ms per frame the controller runs on its own thread
// and takes each frame 2 ms after the write, as over a real link; a clock that charged 2 ms
// per frame would only add frames x 2 ms to the first case, while real time also shows the
// cost of handing every acknowledgement from the host's message thread to the upgrade's
// thread and any wait the library adds on top of the link. The controller's thread delivers
// on time to a few microseconds (a coarse wait, then a spin), so that timer slack of the
// simulator is not counted as the library's; what lateness remains (on a busy machine, when the
// thread is preempted) is reported, and taken out in `ratio_net`.
//
// Counters: frames the host wrote per upgrade, frames/s, and ratio = measured time / (frames x
// latency); with zero latency, us/frame and the same time as a share of a 2 ms link instead.

#include "GlobalCore.h"
#include "Platform/PlatformServices.h"
#include "Platform/SystemPlatform.h"
#include "quorbel.h"

#include "PackageBuilder/FlashImageBuilder.h"
#include "PackageBuilder/KeyMaterialSource.h"
#include "PackageBuilder/PackageBuilder.h"
#include "Simulator/BootCode/BootCode.h"
#include "Simulator/BootCode/Scheduler.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <random>
#include <span>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

namespace PB = Dravin::Tools::PackageBuilder;
namespace Sim = Dravin::Simulator::BootCode;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr std::size_t ApplicationSize = 256 * 1024;
constexpr std::uint32_t SplitPoint = 0x1000;
constexpr std::uint32_t HeadAddress = 0x20000;
constexpr std::uint32_t Head2Address = 0x60000;
// The triple layout's directory addresses count from the upper area.
constexpr std::uint32_t UpperArea = 0x10000;
constexpr auto RealisticLatency = 2ms;

// What the library's platform saw during the runs.
struct PlatformTally {
    std::atomic<std::uint64_t> timeouts{0};
    std::atomic<std::uint64_t> pauses{0};
};
PlatformTally tally;

// The library's services as the system platform gives them (steady-clock events, real sleeps,
// the system clock), except that console text is only looked at: how fast a terminal takes
// it is not the library's cost.
class BenchPlatform final : public Quorbel::Platform::PlatformServices {
public:
    std::unique_ptr<Quorbel::Platform::NamedEvent> createEvent(std::string_view name) override {
        return system_.createEvent(name);
    }
    void sleep(std::chrono::milliseconds duration) override {
        tally.pauses.fetch_add(1);
        system_.sleep(duration);
    }
    std::uint64_t systemTimeAsFileTime() override { return system_.systemTimeAsFileTime(); }
    void randomBytes(std::span<std::uint8_t> out) override {
        std::generate(out.begin(), out.end(), [this] { return static_cast<std::uint8_t>(random_()); });
    }
    void consoleWrite(std::string_view text) override {
        if (text == "failed") {
            tally.timeouts.fetch_add(1);
        }
    }

private:
    Quorbel::Platform::SystemPlatform system_;
    std::mt19937 random_{3};
};

// The controller's thread behind a link that takes `latency` to carry a frame to it.
class LinkScheduler final : public Sim::Scheduler {
public:
    explicit LinkScheduler(Clock::duration latency) : latency_(latency), thread_([this] { run(); }) {}
    ~LinkScheduler() override { stop(); }

    LinkScheduler(const LinkScheduler&) = delete;
    LinkScheduler& operator=(const LinkScheduler&) = delete;

    void post(std::chrono::milliseconds delay, std::function<void()> job) override {
        auto due = Clock::now() + latency_ + delay;
        {
            std::lock_guard lock(mutex_);
            if (stopping_) {
                return;
            }
            jobs_.emplace(Key{due, posted_++}, std::move(job));
        }
        changed_.notify_one();
    }

    void stop() {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
            jobs_.clear();
        }
        changed_.notify_one();
        if (thread_.joinable()) {
            thread_.join();
        }
    }

    // How late the jobs ran, summed, and how many ran.
    std::pair<Clock::duration, std::uint64_t> lateness() {
        std::lock_guard lock(mutex_);
        return {lateness_, ran_};
    }

private:
    using Key = std::pair<Clock::time_point, std::uint64_t>;
    // Longer than the timer slack and the wake-up of a sleeping thread.
    static constexpr auto SpinWindow = 200us;

    void run() {
        std::unique_lock lock(mutex_);
        while (!stopping_) {
            if (jobs_.empty()) {
                changed_.wait(lock);
                continue;
            }
            const auto due = jobs_.begin()->first.first;
            auto now = Clock::now();
            if (due - now > SpinWindow) {
                changed_.wait_until(lock, due - SpinWindow);
                continue;
            }
            if (now < due) {
                lock.unlock();
                while (Clock::now() < due) {
                }
                lock.lock();
                continue;
            }
            auto job = std::move(jobs_.begin()->second);
            jobs_.erase(jobs_.begin());
            lateness_ += now - due;
            ++ran_;
            lock.unlock();
            job();
            lock.lock();
        }
    }

    const Clock::duration latency_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::map<Key, std::function<void()>> jobs_;
    std::uint64_t posted_ = 0;
    Clock::duration lateness_{};
    std::uint64_t ran_ = 0;
    bool stopping_ = false;
    std::thread thread_;
};

// The host's link callbacks, to the controller of the running upgrade.
struct HostLink {
    static inline Sim::BootCode* controller = nullptr;
    static inline std::atomic<std::uint64_t> frames{0};

    static std::uintptr_t open(const char*) { return 1; }
    static int close(std::uintptr_t) { return 0; }
    static int write(std::uintptr_t, const std::uint8_t* frame, std::uint32_t length) {
        frames.fetch_add(1, std::memory_order_relaxed);
        return controller->receiveFrame(std::span<const std::uint8_t>(frame, length));
    }
    // A frame from the controller, handed on as the GIP message the host's transport receives.
    static void feed(std::span<const std::uint8_t> frame) {
        std::array<std::uint8_t, 64> message{};
        message[4] = 0xF1;
        std::copy_n(frame.begin(), std::min<std::size_t>(frame.size(), 56), message.begin() + 8);
        QB_handleGipData(message.data(), static_cast<std::uint32_t>(message.size()));
    }
};

void ignoreProgress(int, int, const char*) {}

struct Package {
    std::vector<std::uint8_t> file;
    std::vector<std::uint8_t> application;
};

const Package& package() {
    static const Package built = [] {
        PB::PackageDescription spec;
        spec.layout = PB::PackageLayout::Triple;
        spec.identity.pid = "QB-BENCH-PAD";
        spec.identity.vid = "3A7F";
        spec.identity.keyMaterial = PB::KeyMaterialSource::fromText(spec.identity.pid);
        PB::FlashImageDescription image;
        image.flashMode = 16;
        image.splitPoint = SplitPoint;
        image.bootCode.assign(0x200, 0x5B);
        image.application.resize(ApplicationSize);
        std::mt19937 random(5);
        std::generate(image.application.begin(), image.application.end(),
                      [&] { return static_cast<std::uint8_t>(random()); });
        spec.images.push_back(image);
        return Package{PB::PackageBuilder::build(spec), image.application};
    }();
    return built;
}

Sim::BootCodeConfig controllerConfig(bool threaded) {
    const auto kind = PB::FlashImageBuilder::headKindOf(PB::PackageLayout::Triple, 16);
    Sim::BootCodeConfig config;
    config.layout.directory = {{"app_dir_head", HeadAddress, kind}, {"app_dir_head2", Head2Address, kind}};
    config.threadedDelivery = threaded;
    return config;
}

// A fresh library core with the package loaded; false when the package is refused.
bool prepareLibrary() {
    Quorbel::replaceGlobalCore(std::make_unique<Quorbel::QuorbelCore>(std::make_unique<BenchPlatform>()));
    QB_registerGipOperations(&HostLink::open, &HostLink::close, &HostLink::write);
    QB_setDualUbootEnabled(1);
    const auto& file = package().file;
    return QB_loadFirmwareData(file.data(), static_cast<std::uint32_t>(file.size())) == 0;
}

void runUpgrades(benchmark::State& state, Clock::duration latency) {
    if (!prepareLibrary()) {
        state.SkipWithError("the library refused the package");
        return;
    }
    tally.timeouts = 0;
    tally.pauses = 0;
    const bool threaded = latency > Clock::duration::zero();
    std::uint64_t frames = 0;
    std::chrono::duration<double> measured{0};
    Clock::duration late{};
    std::uint64_t delivered = 0;

    for (auto _ : state) {
        // A fresh controller for every upgrade: blank flash, no session.
        LinkScheduler scheduler(latency);
        Sim::BootCode controller(controllerConfig(threaded), scheduler, &HostLink::feed);
        HostLink::controller = &controller;
        HostLink::frames = 0;

        const auto start = Clock::now();
        QB_DEVICE_HANDLE handle = QB_openDevice("F");
        int result = handle != 0 ? QB_upgradeDeviceByHandle(handle, &ignoreProgress) : QB_ERROR_OPEN_DEVICE;
        QB_closeDevice(handle);
        const std::chrono::duration<double> elapsed = Clock::now() - start;

        scheduler.stop();
        HostLink::controller = nullptr;
        state.SetIterationTime(elapsed.count());
        if (result != 0) {
            state.SkipWithError(("the upgrade failed with " + std::to_string(result)).c_str());
            return;
        }
        if (controller.readFlash(Head2Address + UpperArea, ApplicationSize) != package().application) {
            state.SkipWithError("the flash does not hold the application after the upgrade");
            return;
        }
        frames += HostLink::frames;
        measured += elapsed;
        auto [lateness, ran] = scheduler.lateness();
        late += lateness;
        delivered += ran;
    }

    const auto upgrades = static_cast<double>(state.iterations());
    const auto frameCount = static_cast<double>(frames);
    state.counters["frames"] = frameCount / upgrades;
    state.counters["frames/s"] = frameCount / measured.count();
    state.counters["timeouts"] = static_cast<double>(tally.timeouts) / upgrades;
    state.counters["pauses"] = static_cast<double>(tally.pauses) / upgrades;
    if (threaded) {
        const std::chrono::duration<double> linkTime = latency * frameCount;
        // One frame is in flight at a time, so every microsecond the controller's thread is late
        // adds to the measured time; without it the ratio is the library's alone.
        const std::chrono::duration<double> lateness = late;
        state.counters["ratio"] = measured / linkTime;
        state.counters["ratio_net"] = (measured - lateness) / linkTime;
        state.counters["late_us"] = 1e6 * lateness.count() / static_cast<double>(std::max<std::uint64_t>(delivered, 1));
    } else {
        // The library's own cost as a share of what the realistic link takes for the same frames.
        const std::chrono::duration<double> realisticLinkTime = RealisticLatency * frameCount;
        state.counters["us/frame"] = 1e6 * measured.count() / frameCount;
        state.counters["of_2ms_link"] = measured / realisticLinkTime;
    }
}

void QuorbelUpgradeZeroLatency(benchmark::State& state) { runUpgrades(state, Clock::duration::zero()); }
BENCHMARK(QuorbelUpgradeZeroLatency)->UseManualTime()->Unit(benchmark::kMillisecond);

void QuorbelUpgrade2msPerFrame(benchmark::State& state) { runUpgrades(state, RealisticLatency); }
BENCHMARK(QuorbelUpgrade2msPerFrame)->UseManualTime()->Unit(benchmark::kSecond)->Iterations(2);

}  // namespace
