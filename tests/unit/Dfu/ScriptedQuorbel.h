#pragma once

#include "Core/Dfu/FirmwareUpgrade_Gip.h"
#include "Core/Dfu/QuorbelLibrary.h"
#include "Core/Profile/CommandQueue.h"
#include "Platform/Accessory/D4XDevice.h"
#include "Platform/Accessory/D4XDeviceException.h"
#include "fixtures/CapturedLog.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace Dravin::Testing::Dfu {

// One call the host made into the library, with what it passed.
struct QuorbelCall {
    std::string name;
    std::vector<std::uint8_t> bytes;  // a package, an incoming buffer or a device name
    std::uint64_t first = 0;          // a handle, a flag or the SDK id
    std::uint64_t second = 0;         // the tool id
};

// A stand-in for the firmware-upgrade library, put in as the host's library for its
// lifetime. Like the real one it is reached through plain functions without context, so
// the script is process-wide: the latest one made answers. Its upgrade runs `DuringUpgrade` on the
// host's upgrade thread, where Write and Report reach the host's callbacks as the real
// library's frames and progress reports do.
class ScriptedQuorbel {
public:
    ScriptedQuorbel() : previous_(current()) {
        current() = this;
        Dravin::Dfu::FirmwareUpgrade_Gip::SetLibrary(&table_);
    }
    // The script it replaced, if any, is back.
    ~ScriptedQuorbel() {
        Dravin::Dfu::FirmwareUpgrade_Gip::SetLibrary(previous_ ? &previous_->table_ : nullptr);
        current() = previous_;
    }
    ScriptedQuorbel(const ScriptedQuorbel&) = delete;
    ScriptedQuorbel& operator=(const ScriptedQuorbel&) = delete;

    // The upgrades' results, one per upgrade; 0 once they run out.
    std::deque<int> UpgradeResults;
    // What QB_openDevice answers; none: the handle the host's open callback gives.
    std::optional<QB_DEVICE_HANDLE> OpenResult;
    // What each upgrade does before it answers.
    std::function<void()> DuringUpgrade;
    // What each reset does before it answers.
    std::function<void()> DuringReset;

    // A frame through the host's write callback; its answer.
    int Write(const std::uint8_t* frame, std::uint32_t length) const { return write_(handle_, frame, length); }
    int Write(std::span<const std::uint8_t> frame) const {
        return Write(frame.data(), static_cast<std::uint32_t>(frame.size()));
    }
    // The link opened and closed again through the host's callbacks, as the library's re-open
    // tries after a reset do.
    void Open() const { open_("F"); }
    void Close() const { close_(handle_); }
    // A progress report through the callback the upgrade was given.
    void Report(int code, int percent, const char* text) const { progress_(code, percent, text); }

    std::vector<QuorbelCall> Calls() const {
        std::lock_guard lock(mutex_);
        return calls_;
    }
    std::vector<std::string> CallNames() const {
        std::vector<std::string> names;
        for (const auto& call : Calls()) names.push_back(call.name);
        return names;
    }
    std::vector<QuorbelCall> CallsOf(std::string_view name) const {
        std::vector<QuorbelCall> found;
        for (const auto& call : Calls()) {
            if (call.name == name) found.push_back(call);
        }
        return found;
    }

private:
    static ScriptedQuorbel*& current() {
        static ScriptedQuorbel* script = nullptr;
        return script;
    }
    static void record(QuorbelCall call) {
        std::lock_guard lock(current()->mutex_);
        current()->calls_.push_back(std::move(call));
    }
    static std::vector<std::uint8_t> bytesOf(const std::uint8_t* data, std::uint32_t length) {
        return data == nullptr ? std::vector<std::uint8_t>() : std::vector<std::uint8_t>(data, data + length);
    }

    static int registerGipOperations(GIP_OPEN_FUNC open, GIP_CLOSE_FUNC close, GIP_WRITE_FUNC write) {
        record({"QB_registerGipOperations", {}});
        current()->open_ = open;
        current()->close_ = close;
        current()->write_ = write;
        return 0;
    }
    static int handleGipData(const std::uint8_t* data, std::uint32_t length) {
        record({"QB_handleGipData", bytesOf(data, length)});
        return 0;
    }
    static void setSdkAndToolId(std::uint32_t sdkId, std::uint16_t toolId) {
        record({"QB_setSdkAndToolId", {}, sdkId, toolId});
    }
    static void setDualUbootEnabled(std::uint32_t enabled) { record({"QB_setDualUbootEnabled", {}, enabled}); }
    static int loadFirmwareData(const std::uint8_t* data, std::uint32_t length) {
        record({"QB_loadFirmwareData", bytesOf(data, length)});
        return 0;
    }
    static int getFirmwarePidVid(char*, std::uint32_t, char*, std::uint32_t) {
        record({"QB_getFirmwarePidVid", {}});
        return 0;
    }
    static int getFirmwareDataCRC(std::uint16_t*, std::uint32_t*) {
        record({"QB_getFirmwareDataCRC", {}});
        return 0;
    }
    static QB_DEVICE_HANDLE openDevice(const char* name) {
        const std::string_view text = name == nullptr ? std::string_view() : std::string_view(name);
        record({"QB_openDevice", std::vector<std::uint8_t>(text.begin(), text.end())});
        auto* script = current();
        script->handle_ = script->OpenResult ? *script->OpenResult : script->open_(name);
        return script->handle_;
    }
    static int closeDevice(QB_DEVICE_HANDLE handle) {
        record({"QB_closeDevice", {}, handle});
        return current()->close_(handle);
    }
    static int resetDevice(QB_DEVICE_HANDLE handle) {
        record({"QB_resetDevice", {}, handle});
        if (current()->DuringReset) current()->DuringReset();
        return 0;
    }
    static int upgradeDeviceByHandle(QB_DEVICE_HANDLE handle, UpgradeCallbackFunc callback) {
        record({"QB_upgradeDeviceByHandle", {}, handle});
        auto* script = current();
        script->progress_ = callback;
        if (script->DuringUpgrade) script->DuringUpgrade();
        std::lock_guard lock(script->mutex_);
        if (script->UpgradeResults.empty()) return 0;
        const int result = script->UpgradeResults.front();
        script->UpgradeResults.pop_front();
        return result;
    }

    ScriptedQuorbel* const previous_;
    const Dravin::Dfu::QuorbelLibrary table_{registerGipOperations, handleGipData,        setSdkAndToolId,
                                             setDualUbootEnabled,   loadFirmwareData,     getFirmwarePidVid,
                                             getFirmwareDataCRC,    openDevice,           closeDevice,
                                             resetDevice,           upgradeDeviceByHandle};
    mutable std::mutex mutex_;
    std::vector<QuorbelCall> calls_;
    GIP_OPEN_FUNC open_ = nullptr;
    GIP_CLOSE_FUNC close_ = nullptr;
    GIP_WRITE_FUNC write_ = nullptr;
    UpgradeCallbackFunc progress_ = nullptr;
    QB_DEVICE_HANDLE handle_ = 0;
};

// The backend side of a controller in a test: it keeps what it is sent and fails the
// sends it is told to.
class RecordingLink final : public Platform::Accessory::ID4XDeviceLink {
public:
    enum class Outcome { Sent, InvalidHandle, NotConnected };

    struct Message {
        std::vector<std::uint8_t> bytes;
        std::uint8_t type = 0;
    };

    // The outcomes of the next sends, in order; sends after them succeed.
    void Script(std::vector<Outcome> outcomes) {
        std::lock_guard lock(mutex_);
        outcomes_.assign(outcomes.begin(), outcomes.end());
    }

    void SendMessage(std::span<const std::uint8_t> data, std::uint8_t messageType) override {
        std::lock_guard lock(mutex_);
        Outcome outcome = Outcome::Sent;
        if (!outcomes_.empty()) {
            outcome = outcomes_.front();
            outcomes_.pop_front();
        }
        if (outcome == Outcome::InvalidHandle) throw Platform::Accessory::D4XDeviceException::InvalidHandle();
        if (outcome == Outcome::NotConnected) throw Platform::Accessory::D4XDeviceException::NotConnected();
        sent_.push_back({std::vector<std::uint8_t>(data.begin(), data.end()), messageType});
    }
    Platform::Accessory::GameControllerVersionInfo FirmwareVersionInfo() const override { return {}; }
    Platform::Accessory::GameControllerVersionInfo HardwareVersionInfo() const override { return {}; }

    std::vector<Message> Sent() const {
        std::lock_guard lock(mutex_);
        return sent_;
    }

private:
    mutable std::mutex mutex_;
    std::deque<Outcome> outcomes_;
    std::vector<Message> sent_;
};

// The instance ids the process's command queue reports removed while it lives. Removals
// are raised on the upgrade's thread: read them after the upgrade ended.
class QueueRemovals {
public:
    QueueRemovals()
        : token_(Profile::CommandQueue::Instance().OnDeviceRemoved.Add(
              [this](std::uint32_t instanceId) { ids_.push_back(instanceId); })) {}
    ~QueueRemovals() { Profile::CommandQueue::Instance().OnDeviceRemoved.Remove(token_); }
    QueueRemovals(const QueueRemovals&) = delete;
    QueueRemovals& operator=(const QueueRemovals&) = delete;

    const std::vector<std::uint32_t>& Ids() const { return ids_; }

private:
    std::vector<std::uint32_t> ids_;
    Architecture::Event::EventToken token_;
};

// A controller whose sends a RecordingLink takes.
struct TestController {
    TestController(std::uint32_t instanceId, std::uint16_t vendorId, std::uint16_t productId)
        : link(std::make_shared<RecordingLink>()),
          device(std::make_shared<Platform::Accessory::D4XDevice>(
              Platform::Accessory::D4XDeviceIdentity{instanceId, vendorId, productId, {}}, link)) {}

    // A message from the controller, as its message thread would raise it.
    void Answer(const std::vector<std::uint8_t>& message) const { device->MessageBReceived.Raise(device, message); }
    // What it was sent, as bytes.
    std::vector<std::vector<std::uint8_t>> SentBytes() const {
        std::vector<std::vector<std::uint8_t>> sent;
        for (const auto& message : link->Sent()) sent.push_back(message.bytes);
        return sent;
    }

    std::shared_ptr<RecordingLink> link;
    std::shared_ptr<Platform::Accessory::D4XDevice> device;
};

// A link frame from the controller's boot code, as it sends one: F1, three bytes, the frame.
inline std::vector<std::uint8_t> FromControllerLinkMessage(std::uint8_t seed) {
    std::vector<std::uint8_t> message(Dravin::Platform::Accessory::D4XDevice::MessageLength, seed);
    message[0] = 0xF1;
    return message;
}

// A link frame with distinct bytes, from `seed` on.
inline std::vector<std::uint8_t> LinkFrame(std::uint8_t seed) {
    std::vector<std::uint8_t> frame(Dravin::Dfu::FirmwareUpgrade_Gip::FrameLength);
    for (std::size_t i = 0; i < frame.size(); ++i) frame[i] = static_cast<std::uint8_t>(seed + i);
    return frame;
}

// The message that carries `frame` to the controller.
inline std::vector<std::uint8_t> ToControllerMessage(const std::vector<std::uint8_t>& frame) {
    std::vector<std::uint8_t> message{0xF0, 0x00, 0x00, 0x00};
    message.insert(message.end(), frame.begin(), frame.end());
    return message;
}

}  // namespace Dravin::Testing::Dfu
