#include "Core/Dfu/FirmwareUpgrade_Gip.h"

#include "Core/Architecture/Basic/Exceptions.h"
#include "Core/Architecture/Basic/Utf8.h"
#include "Core/Architecture/Logger/ExceptionText.h"
#include "Core/Architecture/Logger/Log.h"
#include "Core/Architecture/Logger/LogHelper.h"
#include "Core/Dfu/LinkMessage.h"
#include "Core/Dfu/ProductLine.h"
#include "Core/Dfu/RestartWatch.h"
#include "Core/Profile/CommandQueue.h"
#include "Platform/Accessory/D4XDevice.h"
#include "Platform/AppModel/InstalledFolder.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>
#include <exception>
#include <fstream>
#include <iterator>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <utility>

namespace Dravin::Dfu {

using Architecture::Logger::ExceptionText;
using Architecture::Logger::Log;
using Architecture::Logger::LogHelper;
using Platform::Accessory::D4XDevice;

namespace {

// What the library is handed of an incoming message: four zero bytes, then the message.
constexpr std::size_t gipIncomingBuffer = 64;
// The library opens the link by name; the host always answers the one controller.
constexpr uintptr_t gipLinkHandle = 2;
constexpr char gipDeviceName[] = "F";
constexpr std::string_view gipInvalidHandle = "0x80070006";

struct GipLink;
GipLink& gipLink();

// A link message from the controller, as the library takes it: four zero bytes, then the
// message, so that the frame is the buffer's last 56 bytes.
void gipToLibrary(const std::vector<std::uint8_t>& message) {
    std::array<std::uint8_t, gipIncomingBuffer> buffer{};
    std::copy(message.begin(), message.end(), buffer.begin() + LinkMessage::FrameOffset);
    FirmwareUpgrade_Gip::Library().QB_handleGipData(buffer.data(), static_cast<std::uint32_t>(buffer.size()));
}

// The link's state, shared by the upgrade's thread, the controller's message thread and
// the arrival thread.
struct GipLink {
    std::atomic<const QuorbelLibrary*> library{nullptr};
    std::mutex deviceMutex;
    std::shared_ptr<D4XDevice> device;
    Architecture::Event::EventToken handler = 0;
    // The controller the last upgrade's closing reset went to (guarded by deviceMutex).
    std::shared_ptr<D4XDevice> restarted;
    std::atomic<std::int32_t> sendFailureCount{0};
    // The host whose events the progress reports and the link's moves raise.
    std::atomic<FirmwareUpgrade_Gip*> host{nullptr};
    // Set while the library's upgrade runs: only then may the controller come back from a reset
    // to be written to again.
    std::atomic<bool> upgrading{false};
    // Which arrival is the controller back from a reset in the middle of the upgrade.
    RestartWatch watch{[](const std::shared_ptr<D4XDevice>& device) {
                           FirmwareUpgrade_Gip::UpdateDevice(device);
                           if (auto* host = gipLink().host.load()) host->OnDeviceRebound.Raise(device);
                       },
                       gipToLibrary};
};

GipLink& gipLink() {
    static GipLink link;
    return link;
}

// "ANSI" text from the library, bounded and made valid UTF-8, its control characters escaped.
std::string gipProgressText(const char* text) {
    if (text == nullptr) return {};
    const std::size_t length = strnlen(text, FirmwareUpgrade_Gip::MaxProgressText);
    const std::string decoded =
        Architecture::Basic::Utf8::Decode(std::span(reinterpret_cast<const std::uint8_t*>(text), length));
    std::string escaped;
    escaped.reserve(decoded.size());
    for (const char c : decoded) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F) {
            escaped += fmt::format("\\x{:02X}", byte);
        } else {
            escaped += c;
        }
    }
    return escaped;
}

// Hears every message of the linked controller, its input reports included: the cheap
// checks come first.
void gipDeviceMessage(const std::shared_ptr<D4XDevice>& sender, const std::vector<std::uint8_t>& data) {
    if (!LinkMessage::IsFromController(data)) return;
    const auto device = FirmwareUpgrade_Gip::Device();
    if (!device || !sender || sender->InstanceId() != device->InstanceId()) return;
    gipToLibrary(data);
}

void gipSendToDevice(const std::shared_ptr<D4XDevice>& device, std::span<const std::uint8_t> frame) {
    std::array<std::uint8_t, Platform::Accessory::D4XDevice::MessageLength> message{};
    message[0] = LinkMessage::ToController;
    std::copy(frame.begin(), frame.end(), message.begin() + LinkMessage::FrameOffset);
    try {
        device->SendMessage(message, FirmwareUpgrade_Gip::MessageType);
        gipLink().sendFailureCount = 0;
    } catch (const std::exception& failure) {
        if (std::string_view(failure.what()).find(gipInvalidHandle) != std::string_view::npos) {
            // From the second stale-handle failure in a row the controller counts as gone.
            if (gipLink().sendFailureCount++ > 0)
                Profile::CommandQueue::Instance().RaiseDeviceRemoved(device->InstanceId());
        }
        throw;
    }
}

uintptr_t gipOpen(const char*) noexcept {
    try {
        Log::Information("openGipDevice");
        gipLink().watch.Opened();
    } catch (...) {
        LogHelper::Error(std::current_exception());
    }
    return gipLinkHandle;
}

int gipClose(uintptr_t) noexcept {
    try {
        Log::Information("closeGipDevice");
        gipLink().watch.Closed();
    } catch (...) {
        LogHelper::Error(std::current_exception());
    }
    return 0;
}

int gipWrite(uintptr_t, const std::uint8_t* frame, std::uint32_t length) noexcept {
    try {
        if (frame == nullptr || length != FirmwareUpgrade_Gip::FrameLength) {
            throw Architecture::Basic::ArgumentException(
                fmt::format("a link frame must be {} bytes, got {}{}", FirmwareUpgrade_Gip::FrameLength, length,
                            frame == nullptr ? " at no address" : ""),
                "length");
        }
        auto device = FirmwareUpgrade_Gip::Device();
        // While the controller is away for a reset, only the arrival that can be it is written to.
        const auto target = gipLink().watch.NextTarget();
        if (target.kind == RestartWatch::Target::Kind::Refused) return -1;
        if (target.kind == RestartWatch::Target::Kind::Arrival) device = target.device;
        if (!device) {
            Log::Warning("writeGipDevice device is null!");
            return -1;
        }
        gipSendToDevice(device, std::span(frame, length));
        return 0;
    } catch (...) {
        Log::Error(fmt::format("writeGipDevice: {0}", ExceptionText::FullText(std::current_exception())));
        return -1;
    }
}

void gipProgress(int code, int percent, const char* text) noexcept {
    try {
        const std::string message = gipProgressText(text);
        Log::Information(fmt::format("OnProgressChange {0}, {1}% - {2}", code, percent, message));
        gipLink().watch.Reported(code);
        if (auto* host = gipLink().host.load()) host->OnProgressChange.Raise(code, percent, message);
    } catch (...) {
        // Nothing may unwind into the library.
        LogHelper::Error(std::current_exception());
    }
}

std::optional<FirmwareUpgrade_Gip::Bytes> gipRead(const std::filesystem::path& path) {
    try {
        std::ifstream in(path, std::ios::binary);
        if (!in) throw std::runtime_error("Could not open the package " + path.string());
        FirmwareUpgrade_Gip::Bytes data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (in.bad()) throw std::runtime_error("Could not read the package " + path.string());
        if (data.empty()) throw std::runtime_error("The package " + path.string() + " is empty");
        return data;
    } catch (...) {
        LogHelper::Error(std::current_exception());
        return std::nullopt;
    }
}

}  // namespace

FirmwareUpgrade_Gip::FirmwareUpgrade_Gip() { gipLink().host = this; }

FirmwareUpgrade_Gip::~FirmwareUpgrade_Gip() {
    FirmwareUpgrade_Gip* self = this;
    gipLink().host.compare_exchange_strong(self, nullptr);
}

const QuorbelLibrary& FirmwareUpgrade_Gip::Library() {
    const auto* library = gipLink().library.load();
    return library ? *library : QuorbelLibrary::Linked();
}

void FirmwareUpgrade_Gip::SetLibrary(const QuorbelLibrary* library) { gipLink().library = library; }

std::shared_ptr<D4XDevice> FirmwareUpgrade_Gip::Device() {
    std::lock_guard lock(gipLink().deviceMutex);
    return gipLink().device;
}

std::shared_ptr<D4XDevice> FirmwareUpgrade_Gip::RestartedDevice() {
    std::lock_guard lock(gipLink().deviceMutex);
    return gipLink().restarted;
}

void FirmwareUpgrade_Gip::UpdateDevice(const std::shared_ptr<D4XDevice>& device) {
    if (!device) return;
    auto& link = gipLink();
    {
        std::lock_guard lock(link.deviceMutex);
        if (link.device && link.handler != 0) link.device->MessageBReceived.Remove(link.handler);
        link.device = device;
        link.handler = device->MessageBReceived.Add(gipDeviceMessage);
    }
    Log::Debug(fmt::format("FirmwareUpgrade_Gip更新设备句柄: PID= 0x{0:04X}, InstanceId={1}",
                           device->HardwareProductId(), device->InstanceId()));
}

void FirmwareUpgrade_Gip::ResetSendFailures() { gipLink().sendFailureCount = 0; }

void FirmwareUpgrade_Gip::AwaitReturn(std::uint32_t goneInstanceId) {
    if (gipLink().upgrading) gipLink().watch.Expect(goneInstanceId);
}

void FirmwareUpgrade_Gip::OfferArrival(const std::shared_ptr<D4XDevice>& device) { gipLink().watch.Offer(device); }

void FirmwareUpgrade_Gip::ForgetArrival(std::uint32_t instanceId) { gipLink().watch.Forget(instanceId); }

void FirmwareUpgrade_Gip::StopAwaiting() { gipLink().watch.Stop(); }

std::optional<FirmwareUpgrade_Gip::Bytes> FirmwareUpgrade_Gip::LoadFile(std::string_view fwPath) {
    std::string relative(fwPath);
    std::replace(relative.begin(), relative.end(), '\\', '/');
    return gipRead(Platform::AppModel::InstalledFolder::Path() / relative);
}

std::optional<FirmwareUpgrade_Gip::Bytes> FirmwareUpgrade_Gip::LoadPickedFile(const std::filesystem::path& file) {
    return gipRead(file);
}

Architecture::Async::Task<QB_ErrorCode> FirmwareUpgrade_Gip::UpdateWithFirmwareData(Bytes data,
                                                                                    Models::UpdateType updateType) {
    std::exception_ptr failure;
    QB_ErrorCode result = QB_ErrorCode::QB_ERROR_FAILED;
    try {
        BindFile(data, updateType);
        auto upgraded = Update();
        result = co_await upgraded;
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        Log::Error(fmt::format("升级失败:{0}", ExceptionText::FullText(failure)));
        co_return QB_ErrorCode::QB_ERROR_FAILED;
    }
    co_return result;
}

void FirmwareUpgrade_Gip::BindFile(const Bytes& data, Models::UpdateType updateType) {
    try {
        const auto& library = Library();
        library.QB_setSdkAndToolId(ProductLine::SdkId(), ProductLine::ToolId());
        if (data.empty()) return;
        const bool triple = updateType == Models::UpdateType::TripleUBoot;
        library.QB_setDualUbootEnabled(triple ? 1 : 0);
        Log::Debug(triple ? "QB_setDualUbootEnabled(1)" : "QB_setDualUbootEnabled(0)");
        // A package the library refuses fails at the upgrade, with the library's own code.
        const int loaded = library.QB_loadFirmwareData(data.data(), static_cast<std::uint32_t>(data.size()));
        Log::Debug(fmt::format("QB_loadFirmwareData ret: {0}", loaded));
    } catch (...) {
        LogHelper::Error(std::current_exception());
    }
}

Architecture::Async::Task<QB_ErrorCode> FirmwareUpgrade_Gip::Update() {
    Architecture::Async::TaskCompletionSource<QB_ErrorCode> done;
    // The upgrade blocks for minutes: never on the pool, the UI thread or a controller's thread.
    std::thread([done] { done.SetResult(runUpgrade()); }).detach();
    return done.GetTask();
}

QB_ErrorCode FirmwareUpgrade_Gip::runUpgrade() noexcept {
    auto& link = gipLink();
    {
        std::lock_guard lock(link.deviceMutex);
        link.restarted.reset();
    }
    try {
        const auto& library = Library();
        library.QB_registerGipOperations(gipOpen, gipClose, gipWrite);
        const QB_DEVICE_HANDLE handle = library.QB_openDevice(gipDeviceName);
        if (handle == 0) {
            Log::Error("QB_openDevice returns 0");
            return QB_ErrorCode::QB_ERROR_OPEN_DEVICE;
        }
        link.upgrading = true;
        const int result = library.QB_upgradeDeviceByHandle(handle, gipProgress);
        link.upgrading = false;
        // Nothing more is written but the closing reset: no arrival is taken for the controller.
        link.watch.Stop();
        if (result >= 0) {
            std::shared_ptr<D4XDevice> restarted;
            {
                // The controller may be back, and the link moved to it, before the reset returns.
                std::lock_guard lock(link.deviceMutex);
                link.restarted = link.device;
                restarted = link.device;
            }
            if (auto* host = link.host.load(); host && restarted) host->OnClosingReset.Raise(restarted);
            library.QB_resetDevice(handle);
        }
        library.QB_closeDevice(handle);
        return static_cast<QB_ErrorCode>(result);
    } catch (...) {
        link.upgrading = false;
        LogHelper::Error(std::current_exception());
        return QB_ErrorCode::QB_ERROR_FAILED;
    }
}

}  // namespace Dravin::Dfu
