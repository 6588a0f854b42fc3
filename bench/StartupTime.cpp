// Time from starting the program (headless) to its page receiving "helloFromBackend".
// Every repetition is a fresh process with fresh local data; the page reports the
// moment of delivery through the page log and then ends the program.

#include "fixtures/ChildProgram.h"
#include "fixtures/TempFolder.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

namespace {

using Dravin::Testing::ChildProgram;
using Dravin::Testing::TempFolder;

// The delivery time the page logged, in milliseconds since the epoch.
std::optional<long long> deliveredAt(const std::filesystem::path& logs) {
    static constexpr std::string_view marker = "[Web]helloFromBackend at ";
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator(logs, ignored)) {
        std::ifstream in(entry.path());
        for (std::string line; std::getline(in, line);) {
            if (const auto at = line.find(marker); at != std::string::npos) {
                return std::stoll(line.substr(at + marker.size()));
            }
        }
    }
    return std::nullopt;
}

void BM_StartToFirstGreetingAnswer(benchmark::State& state) {
    for (auto _ : state) {
        TempFolder install;
        TempFolder local;
        std::filesystem::create_directories(install.Path() / "Web");
        std::filesystem::copy_file(std::filesystem::path(DRAVIN_STARTUP_PAGE) / "index.html",
                                   install.Path() / "Web" / "index.html");
        const auto startedAt = std::chrono::duration_cast<std::chrono::milliseconds>(
                                   std::chrono::system_clock::now().time_since_epoch())
                                   .count();
        const auto outcome = ChildProgram::Run(DRAVIN_PROGRAM, {"--headless"},
                                               {"DRAVIN_INSTALL_DIR=" + install.Path().string(),
                                                "DRAVIN_LOCAL_DIR=" + local.Path().string()},
                                               std::chrono::seconds(60));
        const auto delivered = deliveredAt(local.Path() / "Logs");
        if (!outcome.exited || outcome.status != 0 || !delivered) {
            state.SkipWithError("the program did not answer the page's greeting and end");
            return;
        }
        state.SetIterationTime(static_cast<double>(*delivered - startedAt) / 1000.0);
    }
}
BENCHMARK(BM_StartToFirstGreetingAnswer)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(10)
    ->ReportAggregatesOnly(true);

}  // namespace
