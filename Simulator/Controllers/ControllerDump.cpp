#include "Simulator/Controllers/ControllerDump.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <stdexcept>

namespace Dravin::Simulator::Controllers {

namespace {

std::string hexOf(const std::vector<std::uint8_t>& bytes) {
    std::string text;
    text.reserve(bytes.size() * 2);
    for (const auto byte : bytes) text += fmt::format("{:02X}", byte);
    return text;
}

nlohmann::ordered_json describe(const std::string& name, const SimulatedController& controller) {
    const auto state = controller.State();
    const auto device = controller.Device();
    nlohmann::ordered_json memory = nlohmann::ordered_json::object();
    for (const std::uint8_t slot : {1, 2, 3, 4, 5, static_cast<int>(ProfileMemory::LightSlot)}) {
        if (state.Memory.SlotLength(slot) > 0) memory[std::to_string(slot)] = hexOf(state.Memory.Slot(slot));
    }
    nlohmann::ordered_json received = nlohmann::ordered_json::array();
    for (const auto& record : controller.LastReceived(ControllerDump::ReceivedListed)) {
        received.push_back({{"type", record.Type}, {"bytes", hexOf(record.Bytes)}});
    }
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
        {"bootMode", controller.InBootMode()},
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
        {"memory", memory},
        {"received", received},
        {"vibrations", vibrations},
    };
}

}  // namespace

ControllerDump::ControllerDump(std::filesystem::path file, std::string name)
    : file_(std::move(file)), name_(std::move(name)) {}

void ControllerDump::Write(const SimulatedController& controller) {
    const auto text = describe(name_, controller).dump(2) + "\n";
    std::lock_guard lock(mutex_);
    auto temporary = file_;
    temporary += ".tmp";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out << text;
        if (!out.flush()) throw std::runtime_error("the simulator cannot write its dump " + temporary.string());
    }
    std::filesystem::rename(temporary, file_);
}

}  // namespace Dravin::Simulator::Controllers
