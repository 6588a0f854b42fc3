#pragma once

#include "Core/Architecture/Async/Task.h"
#include "Core/Architecture/Event/TypedEvent.h"
#include "Core/Dfu/LinkMessage.h"
#include "Core/Dfu/QB_ErrorCode.h"
#include "Core/Dfu/QuorbelLibrary.h"
#include "Core/Models/UpdateType.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace Dravin::Platform::Accessory {
class D4XDevice;
}

namespace Dravin::Dfu {

// Hosts the firmware-upgrade library: loads a package into it, runs its upgrade on a thread
// of its own, and carries its 56-byte link frames to the controller as 60-byte GIP messages
// (F0 00 00 00 + frame) and back (F1 messages). The library's state is process-wide and its
// callbacks carry no context, so the link's state here is static too; one update runs at a
// time.
class FirmwareUpgrade_Gip {
public:
    using Bytes = std::vector<std::uint8_t>;

    // The accessory message type of the link, both ways.
    static constexpr std::uint8_t MessageType = LinkMessage::Type;
    static constexpr std::size_t FrameLength = 56;
    // The most bytes of a progress text that are read.
    static constexpr std::size_t MaxProgressText = 512;

    FirmwareUpgrade_Gip();
    ~FirmwareUpgrade_Gip();
    FirmwareUpgrade_Gip(const FirmwareUpgrade_Gip&) = delete;
    FirmwareUpgrade_Gip& operator=(const FirmwareUpgrade_Gip&) = delete;

    // Every progress report of the library: its code, percent and text (valid UTF-8,
    // control characters escaped). Raised on the upgrade's thread.
    Architecture::Event::TypedEvent<std::int32_t, std::int32_t, const std::string&> OnProgressChange;
    // The link moved to the controller back from its reset half-way, on the upgrade's thread.
    Architecture::Event::TypedEvent<const std::shared_ptr<Platform::Accessory::D4XDevice>&> OnDeviceRebound;
    // The upgrade succeeded and the controller is about to be reset into its new firmware, on
    // the upgrade's thread.
    Architecture::Event::TypedEvent<const std::shared_ptr<Platform::Accessory::D4XDevice>&> OnClosingReset;

    // The library the host drives: the linked one unless a test put in its own (null puts
    // the linked one back).
    static const QuorbelLibrary& Library();
    static void SetLibrary(const QuorbelLibrary* library);

    // The controller the link's frames go to and come from.
    static std::shared_ptr<Platform::Accessory::D4XDevice> Device();
    // The controller the last upgrade's closing reset went to; null when it sent none.
    static std::shared_ptr<Platform::Accessory::D4XDevice> RestartedDevice();
    // Moves the link to `device` (null changes nothing): its messages are heard from now on.
    static void UpdateDevice(const std::shared_ptr<Platform::Accessory::D4XDevice>& device);
    // A new update counts its send failures from zero.
    static void ResetSendFailures();

    // The linked controller left while the library's upgrade runs: from now on, controllers of
    // its model that arrive are offered, and the link moves to the one whose flash shows it is
    // the controller back from its reset (see RestartWatch). Once the library has returned,
    // nothing is written to the controller again, and its leaving changes nothing.
    static void AwaitReturn(std::uint32_t goneInstanceId);
    static void OfferArrival(const std::shared_ptr<Platform::Accessory::D4XDevice>& device);
    // A controller that left is no longer a candidate.
    static void ForgetArrival(std::uint32_t instanceId);
    // Arrivals are no longer offered; the link stays where it is.
    static void StopAwaiting();

    // The package at `fwPath` in the installed files (backslashes are folder separators),
    // read whole; none, with an Error line, when it is missing, unreadable or empty.
    static std::optional<Bytes> LoadFile(std::string_view fwPath);
    // The same for a file the user picked.
    static std::optional<Bytes> LoadPickedFile(const std::filesystem::path& file);

    // Loads `data` into the library and runs the upgrade; a failure raised here is logged
    // ("升级失败:{0}") and answers QB_ERROR_FAILED.
    Architecture::Async::Task<QB_ErrorCode> UpdateWithFirmwareData(Bytes data, Models::UpdateType updateType);
    // The product line's ids, the layout, then the package; failures are logged and the
    // update goes on.
    static void BindFile(const Bytes& data, Models::UpdateType updateType);
    // Opens the link, upgrades, resets the controller after a result that is not negative,
    // and closes the link, on a thread of its own; a failure raised is logged and answers
    // QB_ERROR_FAILED.
    Architecture::Async::Task<QB_ErrorCode> Update();

private:
    static QB_ErrorCode runUpgrade() noexcept;
};

}  // namespace Dravin::Dfu
