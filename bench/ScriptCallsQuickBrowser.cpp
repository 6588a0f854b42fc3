// Script calls through the browser stand-in against a browser that answers every call at
// once: the stand-in's own CPU per call, apart from a real browser's pace and its share of
// the machine, so that a change of a microsecond shows. The browser is this program started
// again (as the start tests' is); it reads each command's id and method without parsing it
// and writes each answer on its own, as Chromium does, with an evaluation's answer of the
// size Chromium gives.
//
// CPU is the process's over the calls: the calling thread, the pipe's and the UI
// thread; the browser is another process.

#include "Platform/AppModel/CoreDispatcher.h"
#include "Platform/Browser/ChromiumCoreWebView2.h"
#include "Platform/Browser/CoreWebView2Environment.h"
#include "Platform/Browser/DevToolsFraming.h"
#include "fixtures/TempFolder.h"

#include "ScriptCallText.h"
#include "ThreadCosts.h"

#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdlib>
#include <deque>
#include <filesystem>
#include <string>
#include <string_view>

using Dravin::Architecture::Async::Task;
using Dravin::Platform::AppModel::CoreDispatcher;
using namespace Dravin::Platform::Browser;
using Dravin::Testing::TempFolder;

namespace {

constexpr const char* QuickBrowserVariable = "DRAVIN_BENCH_QUICK_BROWSER";

// The text after `"key":` in `command` up to the next `,` `}` or `"`, quotes left out.
std::string_view field(std::string_view command, std::string_view key) {
    const auto at = command.find(key);
    if (at == std::string_view::npos) return {};
    auto begin = at + key.size();
    if (begin < command.size() && command[begin] == '"') ++begin;
    const auto end = command.find_first_of(",}\"", begin);
    return command.substr(begin, end - begin);
}

void writeAll(const std::string& frames) {
    for (std::size_t at = 0; at < frames.size();) {
        const ssize_t n = ::write(4, frames.data() + at, frames.size() - at);
        if (n <= 0) std::_Exit(1);
        at += static_cast<std::size_t>(n);
    }
}

// Answers each command on fd 3 on fd 4 as a browser with one page would. Runs before main,
// so the program does nothing else then.
[[maybe_unused]] const bool isQuickBrowser = [] {
    if (std::getenv(QuickBrowserVariable) == nullptr) return false;
    const std::string session = "57C06DBE6427A9D46C63A24484E9349F";
    DevToolsFraming framing;
    static char buffer[1 << 20];
    std::string frame;
    for (;;) {
        const ssize_t n = ::read(3, buffer, sizeof buffer);
        if (n <= 0) std::_Exit(0);
        framing.Feed(std::string_view(buffer, static_cast<std::size_t>(n)), [&](std::string_view command) {
            const auto id = std::string(field(command, "\"id\":"));
            const auto method = field(command, "\"method\":");
            const bool inSession = command.find("\"sessionId\"") != std::string_view::npos;
            std::string result = "{}";
            frame.clear();
            if (method == "Target.setDiscoverTargets") {
                DevToolsFraming::AppendFrame(
                    frame,
                    R"({"method":"Target.targetCreated","params":{"targetInfo":{"targetId":"T1","type":"page"}}})");
            } else if (method == "Target.attachToTarget") {
                result = R"({"sessionId":")" + session + "\"}";
            } else if (method == "Runtime.evaluate") {
                result = R"({"result":{"type":"number","value":1797579000123.456}})";
            } else if (method == "Browser.close") {
                std::_Exit(0);
            }
            DevToolsFraming::AppendFrame(frame, "{\"id\":" + id + ",\"result\":" + result +
                                                    (inSession ? ",\"sessionId\":\"" + session + "\"}" : "}"));
            writeAll(frame);
        });
    }
}();

class QuickBrowser {
public:
    static QuickBrowser& Instance() {
        static QuickBrowser browser;
        return browser;
    }

    CoreWebView2& Core() { return *core_; }

    ~QuickBrowser() {
        core_->CloseAsync().Get();
        core_.reset();
        dispatcher_->Stop();
    }

private:
    QuickBrowser() {
        const auto browser = folder_.Path() / "browser";
        TempFolder::Write(browser, "#!/bin/sh\n" + std::string(QuickBrowserVariable) + "=1 exec '" +
                                       std::filesystem::read_symlink("/proc/self/exe").string() + "'\n");
        std::filesystem::permissions(browser, std::filesystem::perms::owner_all);
        dispatcher_->Start();
        CoreWebView2EnvironmentOptions options;
        options.Headless = true;
        auto environment =
            std::make_shared<CoreWebView2Environment>(browser, "156.0.0.1", folder_.Path() / "profile", options);
        core_ = ChromiumCoreWebView2::StartAsync(dispatcher_, environment).Get();
    }

    TempFolder folder_;
    std::shared_ptr<CoreDispatcher> dispatcher_ = CoreDispatcher::Create();
    std::shared_ptr<ChromiumCoreWebView2> core_;
};

// Arguments: the script's size in KiB and the calls in flight.
void QuickScriptCalls(benchmark::State& state) {
    auto& core = QuickBrowser::Instance().Core();
    const auto script = ScriptCallOfSize(static_cast<std::size_t>(state.range(0)) * 1024);
    const auto inFlight = static_cast<std::size_t>(state.range(1));
    const std::size_t count = 200'000 / static_cast<std::size_t>(state.range(0));
    const double switchesBefore = ContextSwitches(RUSAGE_SELF);
    double cpu = 0;
    std::size_t calls = 0;
    for (auto _ : state) {
        const double before = ProcessCpuSeconds();
        std::deque<Task<std::string>> pending;
        for (std::size_t i = 0; i < count; ++i) {
            pending.push_back(core.ExecuteScriptAsync(script));
            if (pending.size() >= inFlight) {
                pending.front().Get();
                pending.pop_front();
            }
        }
        for (auto& call : pending) call.Get();
        cpu += ProcessCpuSeconds() - before;
        calls += count;
    }
    state.counters["cpu_us_per_call"] = cpu / static_cast<double>(calls) * 1e6;
    state.counters["switches_per_call"] = (ContextSwitches(RUSAGE_SELF) - switchesBefore) / static_cast<double>(calls);
    state.counters["calls_per_s"] = benchmark::Counter(static_cast<double>(calls), benchmark::Counter::kIsRate);
}
BENCHMARK(QuickScriptCalls)
    ->ArgNames({"KiB", "in_flight"})
    ->ArgsProduct({{2, 6, 12}, {64, 1024}})
    ->Iterations(3)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
