#include "Core/Devices/Input/GamepadStateParseService.h"
#include "Core/Models/InputStateJsonWriter.h"
#include "Core/Models/KeyStateArgs.h"

#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <string>

using Dravin::Models::BaseControllerState;
using Dravin::Models::InputStateJsonWriter;
using Dravin::Models::KeyStateArgs;
using Dravin::Services::GamepadStateParseService;

namespace {

// A report as a controller streams it: sticks off-centre, a few buttons, five colours.
std::array<std::uint8_t, 60> sampleReport() {
    std::array<std::uint8_t, 60> report{};
    report[0] = 0xE0;
    const std::uint8_t sticks[] = {200, 31, 128, 129};
    for (std::size_t i = 0; i < 4; ++i) report[1 + i] = report[47 + i] = sticks[i];
    report[5] = report[51] = 0x21;
    report[6] = report[52] = 0x08;
    report[8] = report[55] = 96;
    report[9] = report[56] = 254;
    report[28] = 1;
    report[29] = 87;
    for (std::size_t i = 0; i < 15; ++i) report[31 + i] = static_cast<std::uint8_t>(17 * i);
    report[53] = 0x08;
    return report;
}

// The proxy's road per report: the new state becomes the next old state, and the pair
// goes to the page as one JSON text.
void ParseAndWrite(benchmark::State& state) {
    GamepadStateParseService parser;
    BaseControllerState kept;
    std::size_t bytes = 0;
    parser.KeyStateChanged.Add([&](const BaseControllerState& oldState, const BaseControllerState& newState) {
        const KeyStateArgs args("4026531841", oldState, newState);
        std::string text = InputStateJsonWriter::ToJson(args);
        bytes = text.size();
        benchmark::DoNotOptimize(text);
        kept = newState;
    });
    const auto report = sampleReport();
    for (auto _ : state) parser.Update(kept, report);
    state.SetItemsProcessed(state.iterations());
    state.counters["bytes_per_doc"] = static_cast<double>(bytes);
}
BENCHMARK(ParseAndWrite);

// The parse alone, the new state kept as the next old one.
void ParseOnly(benchmark::State& state) {
    GamepadStateParseService parser;
    BaseControllerState kept;
    parser.KeyStateChanged.Add(
        [&](const BaseControllerState&, const BaseControllerState& newState) { kept = newState; });
    const auto report = sampleReport();
    for (auto _ : state) {
        parser.Update(kept, report);
        benchmark::DoNotOptimize(kept);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(ParseOnly);

}  // namespace
