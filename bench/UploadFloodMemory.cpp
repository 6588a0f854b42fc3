// Resident memory and threads of the program (headless, one simulated controller) while its
// page asks for thirty log uploads at once against a backend that never answers. The day's
// log file is 6 MiB before the start, so every upload that runs reads the 5 MiB limit of it.
// The idle figures are read after the greeting and before the page's flood; the peaks are
// sampled every 100 ms from the flood until the program ends, which the page asks for once
// every request has its answer (after the 30-second time-outs).
//   build/default/bench/bench_UploadFloodMemory

#include "ProgramLog.h"
#include "fixtures/LoopbackHttpServer.h"
#include "fixtures/StartedProgram.h"
#include "fixtures/TempFolder.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

using Dravin::Testing::LoopbackHttpServer;
using Dravin::Testing::StartedProgram;
using Dravin::Testing::TempFolder;
using namespace std::chrono_literals;

struct Usage {
    double residentMb = 0;
    int threads = 0;
};

// VmRSS and Threads of process `pid`; nothing once it has gone.
std::optional<Usage> usageOf(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    Usage usage;
    bool seen = false;
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("VmRSS:", 0) == 0) {
            usage.residentMb = std::stod(line.substr(6)) / 1024.0;
            seen = true;
        } else if (line.rfind("Threads:", 0) == 0) {
            usage.threads = std::stoi(line.substr(8));
        }
    }
    return seen ? std::optional(usage) : std::nullopt;
}

// The median of five readings half a second apart.
std::optional<Usage> settledUsage(pid_t pid) {
    std::vector<Usage> readings;
    for (int i = 0; i < 5; ++i) {
        if (i > 0) std::this_thread::sleep_for(500ms);
        const auto reading = usageOf(pid);
        if (!reading) return std::nullopt;
        readings.push_back(*reading);
    }
    std::ranges::nth_element(readings, readings.begin() + 2, {}, &Usage::residentMb);
    return readings[2];
}

// Today's log file as the program names it, `size` bytes of ordinary lines.
void writeDaysLog(const std::filesystem::path& logs, std::size_t size) {
    std::filesystem::create_directories(logs);
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    ::localtime_r(&now, &local);
    char name[32];
    std::strftime(name, sizeof name, "Log - %Y%m%d.log", &local);
    const std::string line = "[2025-03-07 14:02:11.045] [INF] [1523 @ 9] 日志上传的基准测试行 benchmark line\r\n";
    std::ofstream out(logs / name, std::ios::binary);
    for (std::size_t written = 0; written < size; written += line.size()) out << line;
}

void ThirtyUploadsAgainstASilentBackend(benchmark::State& state) {
    for (auto _ : state) {
        LoopbackHttpServer backend;
        backend.Respond(LoopbackHttpServer::Reply::Stall());
        TempFolder install;
        TempFolder local;
        std::filesystem::create_directories(install.Path() / "Web");
        std::filesystem::copy_file(DRAVIN_UPLOAD_FLOOD_PAGE, install.Path() / "Web" / "index.html");
        std::ofstream(install.Path() / "scenario.json") << R"({"controllers": [{"model": "RowanPro"}]})";
        const auto logs = local.Path() / "Logs";
        writeDaysLog(logs, 6 * 1024 * 1024);
        StartedProgram program(
            DRAVIN_PROGRAM, {"--headless", "--scenario", (install.Path() / "scenario.json").string()},
            {"DRAVIN_INSTALL_DIR=" + install.Path().string(), "DRAVIN_LOCAL_DIR=" + local.Path().string(),
             "DRAVIN_LOG_UPLOAD_ENDPOINT=" + backend.Origin(), "DRAVIN_LOG_UPLOAD_TOKEN=bench"},
            install.Path() / "stderr.log", install.Path() / "stdout.log");
        if (!WaitUntil([&] { return LogHolds(logs, "[Web]greeted"); }, 60s)) {
            state.SkipWithError("the page was not greeted");
            return;
        }
        std::this_thread::sleep_for(2s);
        const auto idle = settledUsage(program.Pid());
        if (!idle || LogHolds(logs, "WebMessageReceived, uploadLogs")) {
            state.SkipWithError("the idle figures could not be read before the flood");
            return;
        }
        if (!WaitUntil([&] { return LogHolds(logs, "WebMessageReceived, uploadLogs"); }, 30s)) {
            state.SkipWithError("the page asked for no upload");
            return;
        }
        Usage peak = *idle;
        const auto floodAt = std::chrono::steady_clock::now();
        while (std::chrono::steady_clock::now() - floodAt < 240s) {
            const auto now = usageOf(program.Pid());
            if (!now) break;
            peak.residentMb = std::max(peak.residentMb, now->residentMb);
            peak.threads = std::max(peak.threads, now->threads);
            std::this_thread::sleep_for(100ms);
        }
        const auto took = std::chrono::steady_clock::now() - floodAt;
        const auto outcome = program.Wait(10s);
        if (!outcome.exited || outcome.status != 0) {
            state.SkipWithError("the program did not end by itself once every upload was answered");
            return;
        }
        state.SetIterationTime(std::chrono::duration<double>(took).count());
        state.counters["idle_rss_mb"] = idle->residentMb;
        state.counters["peak_rss_mb"] = peak.residentMb;
        state.counters["peak_over_idle_mb"] = peak.residentMb - idle->residentMb;
        state.counters["idle_threads"] = idle->threads;
        state.counters["peak_threads"] = peak.threads;
        state.counters["requests_received"] = static_cast<double>(backend.Requests().size());
    }
}
BENCHMARK(ThirtyUploadsAgainstASilentBackend)->UseManualTime()->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace
