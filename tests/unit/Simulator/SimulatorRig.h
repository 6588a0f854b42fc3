/*
 * Drives a simulated controller from a test on manually advanced time, so a request and its
 * replies complete on the calling thread. PumpedController owns the clock, the simulator and the
 * plugged device, and collects incoming messages until Take drains them. FirmwareLinkHost borrows
 * that clock and turns a command into a sealed, scrambled block, split over ten messages and
 * answered by a block rebuilt the same way. Connect has to succeed before Command or
 * DeviceInfoStatus, because it derives the session seed they scramble with.
 */
#pragma once

#include "Checksums/Crc.h"
#include "Checksums/Keystream.h"
#include "Platform/Accessory/D4XDevice.h"
#include "Simulator/BootCode/BootBlock.h"
#include "Simulator/Controllers/ControllerModel.h"
#include "Simulator/Controllers/FactoryImages.h"
#include "Simulator/Controllers/Simulator.h"
#include "fixtures/ManualTimerService.h"
#include "fixtures/PaddedMessage.h"
#include "quorbel_product.h"

#include <memory>
#include <mutex>
#include <string_view>
#include <utility>
#include <vector>

namespace Dravin::Testing {

// One plugged simulated controller in pump mode, with every message it sends recorded.
class PumpedController {
public:
    explicit PumpedController(std::string_view model = "RowanPro", Simulator::Controllers::FactoryImages images = {})
        : simulator(Simulator::Controllers::Delivery::Pump, std::move(images)),
          controller(simulator.AddController(Simulator::Controllers::FindControllerModel(model))) {
        simulator.Plug(controller);
        device = controller->Device();
        // Messages raised before this registration, such as during Plug, are not recorded. The
        // handler captures this, so the rig must stay at one address; its mutex member already
        // rules out copying and moving.
        device->MessageBReceived.Add(
            [this](const std::shared_ptr<Platform::Accessory::D4XDevice>&, const std::vector<std::uint8_t>& message) {
                std::lock_guard lock(mutex_);
                received_.push_back(message);
            });
    }

    void Send(std::vector<std::uint8_t> message, std::uint8_t type = 15) { device->SendMessage(message, type); }

    // Runs what is due now, on this thread.
    void Pump() { time.Timers().Advance({}); }

    // The messages received so far, and forgets them.
    std::vector<std::vector<std::uint8_t>> Take() {
        std::lock_guard lock(mutex_);
        // Swapping in an empty vector under the lock means a message lands either in this batch or
        // in the next, never in both.
        return std::exchange(received_, {});
    }

    // Declared first so the manual time scope exists before the simulator is built and outlasts it
    // on destruction. The simulator likewise has to precede controller, whose initializer calls
    // it.
    ManualTimeScope time;
    Simulator::Controllers::Simulator simulator;
    std::shared_ptr<Simulator::Controllers::SimulatedController> controller;
    std::shared_ptr<Platform::Accessory::D4XDevice> device;

private:
    std::mutex mutex_;
    std::vector<std::vector<std::uint8_t>> received_;
};

// The host's side of a pumped controller's firmware link: blocks go out and replies come back
// as the upgrade library frames them.
class FirmwareLinkHost {
public:
    // Keeps only a reference, so the time scope must outlive this host and be the one the device's
    // simulator runs on.
    explicit FirmwareLinkHost(ManualTimeScope& time) : time_(time) {}

    // Connects a session: the connect block scrambled with the tool id, the session seed from
    // both randoms.
    void Connect(const std::shared_ptr<Platform::Accessory::D4XDevice>& device) {
        namespace BootBlock = Simulator::BootCode::BootBlock;
        BootBlock::Block plain{};
        plain[BootBlock::CommandOffset] = BootBlock::Connect;
        BootBlock::writeU32(plain, BootBlock::FirstArgumentOffset, Quorbel::Product::SdkId);
        const std::span<std::uint8_t> hostRandom = std::span(plain).subspan(BootBlock::SecondArgumentOffset, 16);
        // A fixed pattern keeps runs repeatable: 3, 20, 37 and so on, wrapping at a byte, so the
        // last value is 258 - 256 = 2. The span writes straight into plain.
        for (std::size_t i = 0; i < hostRandom.size(); ++i) hostRandom[i] = static_cast<std::uint8_t>(17 * i + 3);
        const auto hostCrc = Quorbel::Checksums::crc16(hostRandom);
        auto reply = Exchange(device, plain, 28, Quorbel::Product::ToolId);
        // The reply is still under the tool id, since the session seed depends on the random bytes
        // it carries. Applying the same scramble again restores the plain block.
        Quorbel::Checksums::scrambleWithSeed(Quorbel::Product::ToolId, reply);
        // A failed assertion returns from Connect only, leaving session_ at its earlier value
        // while the calling test carries on.
        ASSERT_TRUE(BootBlock::isWellFormed(reply)) << "no connect reply";
        session_ = static_cast<std::uint16_t>(hostCrc ^ Quorbel::Checksums::crc16(std::span(reply).subspan(28, 16)));
    }

    // A command in the session with its first argument; the reply block, still scrambled, if any.
    Simulator::BootCode::BootBlock::Block Command(const std::shared_ptr<Platform::Accessory::D4XDevice>& device,
                                                  std::uint8_t command, std::uint32_t first = 0) {
        namespace BootBlock = Simulator::BootCode::BootBlock;
        BootBlock::Block plain{};
        plain[BootBlock::CommandOffset] = command;
        BootBlock::writeU32(plain, BootBlock::FirstArgumentOffset, first);
        return Exchange(device, plain, 12, session_);
    }

    // The status of the device-information reply to a package with firmware key `key`: 0 when
    // the controller takes it, -3 when it refuses the key.
    std::int32_t DeviceInfoStatus(const std::shared_ptr<Platform::Accessory::D4XDevice>& device, std::uint16_t key) {
        namespace BootBlock = Simulator::BootCode::BootBlock;
        auto reply = Command(device, BootBlock::DeviceInfo, key);
        Quorbel::Checksums::scrambleWithSeed(session_, reply);
        EXPECT_TRUE(BootBlock::isWellFormed(reply)) << "no device-information reply";
        // The status travels as an unsigned word, so 0xFFFFFFFD reads back as -3. A malformed
        // reply is reported above, but its word is still returned.
        return static_cast<std::int32_t>(BootBlock::readU32(reply, BootBlock::FirstArgumentOffset));
    }

private:
    Simulator::BootCode::BootBlock::Block Exchange(const std::shared_ptr<Platform::Accessory::D4XDevice>& device,
                                                   Simulator::BootCode::BootBlock::Block plain,
                                                   std::uint16_t payloadLength, std::uint16_t seed) {
        namespace BootBlock = Simulator::BootCode::BootBlock;
        // Sealing comes before scrambling, on the plain bytes. The stamp is incremented first, so
        // the first block carries 1, and it keeps rising across reconnects.
        BootBlock::seal(plain, payloadLength, ++stamp_);
        Quorbel::Checksums::scrambleWithSeed(seed, plain);
        std::vector<std::vector<std::uint8_t>> received;
        const auto token = device->MessageBReceived.Add(
            [&received](const std::shared_ptr<Platform::Accessory::D4XDevice>&,
                        const std::vector<std::uint8_t>& message) { received.push_back(message); });
        for (std::uint8_t n = 1; n <= 10; ++n) {
            // An 8-byte header holds the sequence number at index 6 and the chunk length at index
            // 7. Nine chunks of 52 bytes plus one of 44 make 512; the tenth starts at 9 * 52 =
            // 468.
            std::vector<std::uint8_t> message{0xF0, 0x00, 0x00, 0x00,
                                              0x4A, 10,   n,    static_cast<std::uint8_t>(n < 10 ? 52 : 44)};
            message.insert(message.end(), plain.begin() + (n - 1) * 52, plain.begin() + (n - 1) * 52 + message[7]);
            message.resize(Platform::Accessory::D4XDevice::MessageLength, 0);
            device->SendMessage(message, 15);
        }
        time_.Timers().Advance({});
        // The handler refers to the local vector, so it has to be removed before this function
        // returns.
        device->MessageBReceived.Remove(token);
        BootBlock::Block reply{};
        for (const auto& message : received) {
            if (message.size() != Platform::Accessory::D4XDevice::MessageLength || message[0] != 0xF1 ||
                message[4] != 0x4A)
                continue;
            const std::size_t sequence = message[6];
            // Chunks are placed by their own sequence number, so arrival order does not matter:
            // sequence 3 goes to offset 104. A chunk that never arrives leaves zeros, and no reply
            // at all gives an all-zero block.
            std::copy_n(message.begin() + 8, message[7],
                        reply.begin() + static_cast<std::ptrdiff_t>((sequence - 1) * 52));
        }
        return reply;
    }

    ManualTimeScope& time_;
    std::uint16_t session_ = 0;
    std::uint32_t stamp_ = 0;
};

}  // namespace Dravin::Testing
