#include "Core/Models/InputStateJsonWriter.h"
#include "Core/Models/KeyStateArgs.h"

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include <string>

using namespace Dravin::Models;

namespace {

// One report's worth of state as a controller sends it: five light zones, sticks and
// triggers off-centre, a few buttons and the motion sensors.
BaseControllerState reportState(int seed) {
    BaseControllerState state;
    state.ChargeStatus = 1;
    state.Battery = 80 + seed;
    state.CalStatus = 2;
    state.RGBs.emplace();
    for (int zone = 0; zone < 5; ++zone) {
        (*state.RGBs)["rgb" + std::to_string(zone)] = RGB(static_cast<std::int16_t>(40 * zone + seed), 128, 255);
    }
    for (KeyState* keys : {&state.Mapped, &state.Original}) {
        keys->CRO = seed % 2 == 0;
        keys->R2 = true;
        keys->LeftTrigger = 0.3764705882352941 + seed * 0.01;
        keys->RightTrigger = 1.0;
        keys->LeftStick = StickPoint(0.6171875 + seed * 0.001, -0.7265625);
        keys->RightStick = StickPoint(-0.0078125, 0.00390625 * seed);
        keys->GyroX = -1234 + seed;
        keys->GyroY = 56;
        keys->GyroZ = 7;
        keys->AccelX = 4096;
        keys->AccelY = -8;
        keys->AccelZ = 16384;
    }
    return state;
}

const KeyStateArgs& sampleArgs() {
    static const KeyStateArgs args("4026531841", reportState(0), reportState(1));
    return args;
}

void reportDocuments(benchmark::State& state, std::size_t bytes) {
    state.SetItemsProcessed(state.iterations());
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
    state.counters["bytes_per_doc"] = static_cast<double>(bytes);
}

// What the live-input path does per report: one new text per change notice.
void DirectWriter(benchmark::State& state) {
    std::size_t bytes = 0;
    for (auto _ : state) {
        std::string text = InputStateJsonWriter::ToJson(sampleArgs());
        bytes = text.size();
        benchmark::DoNotOptimize(text);
    }
    reportDocuments(state, bytes);
}
BENCHMARK(DirectWriter);

// The same with one buffer reused across reports.
void DirectWriterReusedBuffer(benchmark::State& state) {
    std::string text;
    for (auto _ : state) {
        text.clear();
        InputStateJsonWriter::Write(text, sampleArgs());
        benchmark::DoNotOptimize(text.data());
    }
    reportDocuments(state, text.size());
}
BENCHMARK(DirectWriterReusedBuffer);

// For comparison: building the JSON document first, then writing it.
void DocumentThenDump(benchmark::State& state) {
    std::size_t bytes = 0;
    for (auto _ : state) {
        std::string text = nlohmann::ordered_json(sampleArgs()).dump(2);
        bytes = text.size();
        benchmark::DoNotOptimize(text);
    }
    reportDocuments(state, bytes);
}
BENCHMARK(DocumentThenDump);

}  // namespace
