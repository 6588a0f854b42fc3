#pragma once

#include "Simulator/BootCode/BootBlock.h"
#include "Simulator/BootCode/DeviceLayout.h"
#include "Simulator/BootCode/FaultPlan.h"
#include "Simulator/BootCode/FlashMemory.h"
#include "Simulator/BootCode/LinkEndpoint.h"
#include "Simulator/BootCode/Scheduler.h"
#include "quorbel_product.h"

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <random>
#include <span>
#include <string>
#include <vector>

namespace Dravin::Simulator::BootCode {

struct BootCodeConfig {
    std::uint32_t sdkId = Quorbel::Product::SdkId;
    std::uint16_t toolId = Quorbel::Product::ToolId;
    std::uint16_t headerSeed = Quorbel::Product::HeaderSeed;
    // Firmware keys the controller takes; empty: every key.
    std::vector<std::uint16_t> acceptedKeys;
    DeviceLayout layout;
    std::uint32_t flashSize = 0x100000;
    std::uint32_t resultStatus = 0;
    std::string resultText = "upgrade complete";
    // How long the controller is away after a reset; none: until reappear().
    std::optional<std::chrono::milliseconds> resetDowntime = std::chrono::milliseconds{1500};
    // Answer erase, write and window commands too (a real controller stays silent).
    bool replyToSilentCommands = false;
    // Handle host frames on the scheduler (the controller's own thread) instead of inside the
    // host's write call.
    bool threadedDelivery = false;
    std::uint32_t randomSeed = 1;
};

// One command the controller carried out. The two values by command: connect (SDK id, 0),
// device information (firmware key, 0), erase (address, unit in bytes), write (address, data
// length), read CRC (address, length), window (start, end), result and reset (0, 0).
struct CommandRecord {
    std::uint8_t command = 0;
    std::uint32_t first = 0;
    std::uint32_t second = 0;

    bool operator==(const CommandRecord&) const = default;
};

// The boot code of a simulated controller: the controller's side of the link and of every
// upgrade command, with its flash, and with faults injected on request. All members are safe
// to call from any thread. The scheduler must not run this controller's jobs any more by the
// time it is destroyed.
class BootCode {
public:
    // Receives every 56-byte frame the controller sends to the host.
    using HostSink = std::function<void(std::span<const std::uint8_t> frame)>;
    // Hears each reset the host asks for, on the thread that handled it, outside the boot
    // code's lock, once the controller has gone away. `afterResult`: the host queried the
    // upgrade result since the controller last started.
    using RestartNotice = std::function<void(bool afterResult)>;
    // What a write to a controller that is away answers.
    static constexpr int OfflineWriteResult = -1;

    BootCode(BootCodeConfig config, Scheduler& scheduler, HostSink toHost);

    // A 56-byte link frame from the host: 0, or OfflineWriteResult while the controller is away
    // or when a HostWrite fault refuses it.
    int receiveFrame(std::span<const std::uint8_t> frame);
    // A whole GIP message from the host; only firmware-link messages (0xF0, then three bytes,
    // then the frame) reach the link, all others are ignored.
    int receiveGipMessage(std::span<const std::uint8_t> message);

    void setRestartNotice(RestartNotice notice);
    // Replaces the configuration's accepted keys; empty: every key.
    void setAcceptedKeys(std::vector<std::uint16_t> keys);

    void addFault(FaultRule rule);
    void vanish();
    void reappear();
    bool online() const;

    std::vector<CommandRecord> commandLog() const;
    // How many commands of each code it carried out, all counted at one moment, without
    // copying the log.
    std::array<std::size_t, 256> commandsCarriedOut() const;
    LinkStats linkStats() const;
    std::optional<std::uint16_t> sessionSeed() const;
    std::vector<std::uint8_t> readFlash(std::uint32_t address, std::uint32_t length) const;
    void editFlash(const std::function<void(FlashMemory&)>& edit);

private:
    using Emissions = std::vector<LinkEndpoint::Emission>;

    void process(const LinkEndpoint::Frame& frame);
    std::uint8_t classify(std::span<const std::uint8_t> firstPayload) const;
    // The descrambled block, and whether it came scrambled with the tool id (a connect).
    std::optional<std::pair<BootBlock::Block, bool>> decode(const BootBlock::Block& received) const;
    void execute(const BootBlock::Block& received, Emissions& out);

    // One command block from the host, descrambled, with the fields every command reads.
    struct Request {
        const BootBlock::Block& plain;
        bool underToolId;
        std::uint8_t command;
        std::uint32_t stamp;
        std::uint32_t first;
        std::uint32_t second;
    };
    void connect(const Request& request, Emissions& out);
    void deviceInfo(const Request& request, Emissions& out);
    void readCrc(const Request& request, Emissions& out);
    void erase(const Request& request, Emissions& out);
    void write(const Request& request, Emissions& out);
    void flashWindow(const Request& request, Emissions& out);
    void upgradeResult(const Request& request, Emissions& out);
    void reset(const Request& request, Emissions& out);
    // Erase, write and window: a real controller answers nothing, unless the configuration asks
    // for a status reply.
    void acknowledgeSilent(const Request& request, Emissions& out);
    void reply(std::uint8_t command, BootBlock::Block block, std::uint16_t payloadLength, std::uint32_t stamp,
               std::uint16_t seed, Emissions& out);
    void restart();
    void emit(Emissions out, std::uint64_t epoch);

    const BootCodeConfig config_;
    Scheduler& scheduler_;
    HostSink toHost_;

    mutable std::mutex mutex_;
    FaultPlan faults_;
    LinkEndpoint link_;
    FlashMemory flash_;
    std::optional<std::uint16_t> session_;
    std::vector<CommandRecord> log_;
    std::mt19937 random_;
    bool online_ = true;
    // Counts restarts: what the controller had queued before one is never delivered.
    std::uint64_t epoch_ = 0;
    // The command of the block the host is writing, as its first frame named it.
    std::uint8_t writingCommand_ = 0;
    RestartNotice restartNotice_;
    bool resultQueried_ = false;
    // Set by a reset until its notice goes out: whether the result had been queried.
    std::optional<bool> restarted_;
    // The configuration's until replaced.
    std::vector<std::uint16_t> acceptedKeys_;
};

}  // namespace Dravin::Simulator::BootCode
