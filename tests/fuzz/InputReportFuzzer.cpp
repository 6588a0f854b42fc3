// Arbitrary controller bytes into the four input-report parsers and their state to the
// page's JSON: a report too short for its layout is refused before any notice, any other
// gives exactly one, and the direct writer agrees with the JSON library on it.

#include "Core/Devices/BirchProAir/GamepadStateParseService.h"
#include "Core/Devices/CedarPro/GamepadStateParseService.h"
#include "Core/Devices/Input/GamepadStateParseService.h"
#include "Core/Devices/Input/XBoxXControllerKeyParser.h"
#include "Core/Models/InputStateJsonWriter.h"
#include "Core/Models/KeyStateArgs.h"

#include <nlohmann/json.hpp>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <stdexcept>

using Dravin::Devices::InputReportParser;
using Dravin::Models::BaseControllerState;
using Dravin::Models::InputStateJsonWriter;
using Dravin::Models::KeyStateArgs;

namespace {

// Holds one parser to its contract for one report and aborts on a breach, which the fuzzer records
// as a crash. With a minimum of N, N - 1 bytes must throw and leave raised at 0, while N bytes
// must return and leave it at 1.
void parse(InputReportParser& parser, std::size_t minimumLength, std::span<const std::uint8_t> report) {
    int raised = 0;
    const auto token =
        parser.KeyStateChanged.Add([&](const BaseControllerState& oldState, const BaseControllerState& newState) {
            ++raised;
            const KeyStateArgs args("4026531841", oldState, newState);
            // The texts are compared byte for byte, so key order and the two-space indent count
            // too; ordered_json keeps insertion order where plain json would sort the keys.
            if (InputStateJsonWriter::ToJson(args) != nlohmann::ordered_json(args).dump(2)) std::abort();
        });
    try {
        parser.Update(BaseControllerState{}, report);
        if (report.size() < minimumLength) std::abort();
    } catch (const std::invalid_argument&) {
        // An invalid_argument is accepted only for a short report; an exception of another type
        // escapes and ends the run.
        if (report.size() >= minimumLength) std::abort();
    }
    // The handler captures raised by reference and the parser outlives this call, so a handler
    // left attached would write to a dead local on the next report.
    parser.KeyStateChanged.Remove(token);
    if (raised != (report.size() < minimumLength ? 0 : 1)) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Built on the first input and reused for later ones.
    static Dravin::Services::GamepadStateParseService common;
    static Dravin::Devices::CedarPro::GamepadStateParseService cedarPro;
    static Dravin::Devices::BirchProAir::GamepadStateParseService birchProAir;
    static Dravin::Devices::XBoxXControllerKeyParser oldFirmware;
    const std::span<const std::uint8_t> report(data, size);
    parse(common, Dravin::Services::GamepadStateParseService::MinimumReportLength, report);
    parse(cedarPro, Dravin::Services::GamepadStateParseService::MinimumReportLength, report);
    parse(birchProAir, Dravin::Services::GamepadStateParseService::MinimumReportLength, report);
    parse(oldFirmware, Dravin::Devices::XBoxXControllerKeyParser::MinimumReportLength, report);
    return 0;
}
