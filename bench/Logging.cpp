#include "Core/Architecture/Logger/Log.h"
#include "Core/Architecture/Logger/RollingFileSink.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

using namespace Dravin::Architecture::Logger;

namespace {

// The process logger as ConfigureLogger builds it, writing into a temporary folder that
// is removed at the end.
class TemporaryLogger {
public:
    TemporaryLogger() {
        std::string pattern = (std::filesystem::temp_directory_path() / "dravin-bench-XXXXXX").string();
        if (mkdtemp(pattern.data()) != nullptr) {
            folder_ = pattern;
        }
        RollingFileSink::Settings files;
        files.Folder = folder_ / "Logs";
        Log::SetLogger(std::make_shared<StructuredLogger>(StructuredLogger::Settings{
            .MinimumLevel = LogEventLevel::Debug, .Sink = std::make_shared<RollingFileSink>(std::move(files))}));
    }
    ~TemporaryLogger() {
        Log::CloseAndFlush();
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }
    TemporaryLogger(const TemporaryLogger&) = delete;
    TemporaryLogger& operator=(const TemporaryLogger&) = delete;

private:
    std::filesystem::path folder_;
};

// The command queue's per-packet line: below the minimum level, dropped before any work.
void VerboseBelowMinimumLevel(benchmark::State& state) {
    TemporaryLogger logger;
    const std::string device = "RowanPro";
    int packet = 0;
    for (auto _ : state) {
        Log::Verbose("发送数据包 {0} 到 {1}", ++packet, device);
    }
    benchmark::DoNotOptimize(packet);
}
BENCHMARK(VerboseBelowMinimumLevel);

// One Information line end to end: render, stamp, format and buffer it; the flush timer,
// full buffers and rolls at 10 MiB share the cost.
void InformationLineToFile(benchmark::State& state) {
    TemporaryLogger logger;
    const std::string device = "RowanPro";
    int packet = 0;
    for (auto _ : state) {
        Log::Information("设备 {0} 电量 {1}%, 数据包 {2}", device, 87, ++packet);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(InformationLineToFile);

}  // namespace
