#include "Simulator/Controllers/ControllerDump.h"

#include "Simulator/BootCode/BootBlock.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <ostream>
#include <span>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace Dravin::Simulator::Controllers {

namespace {

constexpr int indentStep = 2;

std::string hexOf(std::span<const std::uint8_t> bytes) {
    std::string text;
    text.reserve(bytes.size() * 2);
    for (const auto byte : bytes) fmt::format_to(std::back_inserter(text), "{:02X}", byte);
    return text;
}

// `value` as the JSON library prints it with its indent step, its lines after the first moved
// in by `depth` steps, so that it stands at that depth of a larger printed value. (A printed
// string never holds a line break: the library escapes it.)
std::string printedAt(const nlohmann::ordered_json& value, int depth) {
    const auto printed = value.dump(indentStep);
    const std::string lineBreak = "\n" + std::string(static_cast<std::size_t>(depth * indentStep), ' ');
    std::string text;
    text.reserve(printed.size());
    for (const char c : printed) {
        if (c == '\n') {
            text += lineBreak;
        } else {
            text += c;
        }
    }
    return text;
}

// The type, the length and the bytes of each message that a dump lists, one message after
// another: thousands of them take a few bytes each here, where records or a JSON tree of
// them would take a hundred and more, however long the controller has run.
std::vector<std::uint8_t> listedMessages(const SimulatedController& controller) {
    std::vector<std::uint8_t> listed;
    controller.ForLastReceived(ControllerDump::ReceivedListed, [&listed](const KeptMessage& message) {
        const auto bytes = message.Bytes();
        listed.push_back(message.Type());
        listed.push_back(static_cast<std::uint8_t>(bytes.size()));
        listed.insert(listed.end(), bytes.begin(), bytes.end());
    });
    return listed;
}

// The messages listed, printed at depth 1 as the JSON library prints an array of their
// objects, one object at a time.
void printMessages(std::ostream& out, std::span<const std::uint8_t> listed) {
    if (listed.empty()) {
        out << "[]";
        return;
    }
    const std::string elementIndent(static_cast<std::size_t>(2 * indentStep), ' ');
    out << "[\n";
    for (std::size_t at = 0; at < listed.size();) {
        const auto type = listed[at];
        const auto bytes = listed.subspan(at + 2, listed[at + 1]);
        at += 2 + bytes.size();
        out << elementIndent << printedAt({{"type", type}, {"bytes", hexOf(bytes)}}, 2)
            << (at < listed.size() ? ",\n" : "\n");
    }
    out << std::string(static_cast<std::size_t>(indentStep), ' ') << ']';
}

// How many of each upgrade command the controller's current boot code carried out.
nlohmann::ordered_json linkCommandsOf(const SimulatedController& controller) {
    namespace B = BootCode::BootBlock;
    static constexpr std::array<std::pair<std::uint8_t, const char*>, 8> Names{{
        {B::Connect, "connect"},
        {B::DeviceInfo, "deviceInfo"},
        {B::ReadCrc, "readCrc"},
        {B::Erase, "erase"},
        {B::Write, "write"},
        {B::FlashWindow, "window"},
        {B::UpgradeResult, "result"},
        {B::Reset, "reset"},
    }};
    // Counted at one moment, so that the counts agree with each other while the link runs.
    const auto carriedOut = controller.Firmware()->Boot().commandsCarriedOut();
    nlohmann::ordered_json counts = nlohmann::ordered_json::object();
    for (const auto& [command, name] : Names) counts[name] = carriedOut[command];
    return counts;
}

// Everything a dump tells, in the order of the file, but the messages received: those go to
// `messages`, and "received" holds their place. The counters are read after the messages.
nlohmann::ordered_json describe(const std::string& name, const SimulatedController& controller,
                                std::vector<std::uint8_t>& messages) {
    // The boot code's counts first: a dump that counts a command shows the state after it.
    auto linkCommands = linkCommandsOf(controller);
    const auto state = controller.State();
    const auto device = controller.Device();
    nlohmann::ordered_json memory = nlohmann::ordered_json::object();
    for (const std::uint8_t slot : {1, 2, 3, 4, 5, static_cast<int>(ProfileMemory::LightSlot)}) {
        if (state.Memory.SlotLength(slot) > 0) memory[std::to_string(slot)] = hexOf(state.Memory.Slot(slot));
    }
    messages = listedMessages(controller);
    nlohmann::ordered_json vibrations = nlohmann::ordered_json::array();
    const auto records = controller.Vibrations();
    const auto listed = std::min(records.size(), ControllerDump::VibrationsListed);
    for (auto record = records.end() - static_cast<std::ptrdiff_t>(listed); record != records.end(); ++record) {
        nlohmann::ordered_json entry;
        entry["atMs"] = std::chrono::duration<double, std::milli>(record->At).count();
        entry["left"] = record->Value.LeftMotor;
        entry["right"] = record->Value.RightMotor;
        entry["leftTrigger"] = record->Value.LeftTrigger;
        entry["rightTrigger"] = record->Value.RightTrigger;
        vibrations.push_back(std::move(entry));
    }
    return {
        {"name", name},
        {"model", std::string(controller.Model().Name)},
        {"connected", device != nullptr},
        {"instanceId", device ? device->InstanceId() : 0},
        {"productId", device ? device->HardwareProductId() : 0},
        {"xinputMode", controller.InXInputMode()},
        {"bootMode", controller.ShowsBootMode()},
        {"firmware", state.FirmwareDigits},
        {"dongle", state.DongleDigits},
        {"selectedSlot", state.SelectedSlot},
        {"calMode", state.Calibration.Mode},
        {"calStatus", state.Calibration.Status},
        {"messagesReceived", controller.ReceivedCount()},
        {"answersSent", controller.AnswersSent()},
        {"missedInputReports", controller.MissedInputReports()},
        {"inputReportsHeard", controller.HeardInputReports()},
        {"linkMessagesThisConnection", controller.LinkMessagesThisConnection()},
        {"flashCrc", fmt::format("{:08X}", controller.Firmware()->FlashCrc())},
        {"linkCommands", std::move(linkCommands)},
        {"memory", memory},
        {"received", nullptr},
        {"vibrations", vibrations},
    };
}

}  // namespace

ControllerDump::ControllerDump(std::filesystem::path file, std::string name)
    : file_(std::move(file)), name_(std::move(name)) {}

// The file is the JSON library's indented print of the whole dump. The messages received are
// printed from their compact copy as they are written, so the memory a write takes does not
// grow with them.
void ControllerDump::Write(const SimulatedController& controller) {
    std::vector<std::uint8_t> messages;
    const auto described = describe(name_, controller, messages);
    std::lock_guard lock(mutex_);
    auto temporary = file_;
    temporary += ".tmp";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        const std::string keyIndent(static_cast<std::size_t>(indentStep), ' ');
        out << "{\n";
        bool first = true;
        for (const auto& [key, value] : described.items()) {
            out << (first ? "" : ",\n") << keyIndent << nlohmann::ordered_json(key).dump() << ": ";
            first = false;
            if (key == "received") {
                printMessages(out, messages);
            } else {
                out << printedAt(value, 1);
            }
        }
        out << "\n}\n";
        if (!out.flush()) throw std::runtime_error("the simulator cannot write its dump " + temporary.string());
    }
    std::filesystem::rename(temporary, file_);
}

}  // namespace Dravin::Simulator::Controllers
