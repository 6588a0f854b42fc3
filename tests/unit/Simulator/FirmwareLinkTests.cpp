#include "Checksums/Crc.h"
#include "Checksums/Keystream.h"
#include "Package/PackageFormat.h"
#include "Platform/Accessory/D4XDeviceAddedEvent.h"
#include "Platform/GamingInput/RawGameController.h"
#include "Simulator/BootCode/BootBlock.h"
#include "Simulator/Controllers/ControllerModel.h"
#include "Simulator/Controllers/FirmwareLink.h"
#include "Simulator/Controllers/Simulator.h"
#include "SimulatorRig.h"
#include "quorbel_product.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

using Dravin::Platform::Accessory::D4XDevice;
using Dravin::Simulator::BootCode::FlashMemory;
using Dravin::Simulator::Controllers::Delivery;
using Dravin::Simulator::Controllers::FindControllerModel;
using Dravin::Simulator::Controllers::FirmwareLinkConfigFor;
using Dravin::Simulator::Controllers::FirmwareResetDowntime;
using Dravin::Simulator::Controllers::SimulatedController;
using Dravin::Simulator::Controllers::Simulator;
using Dravin::Testing::ManualTimeScope;
using Dravin::Testing::Padded;
using Bytes = std::vector<std::uint8_t>;
namespace BootBlock = Dravin::Simulator::BootCode::BootBlock;
namespace HeadKind = Quorbel::Package::PackageFormat::HeadKind;

namespace {

// The first frame of a block, as the host's library writes it: 4A 0A 01 34 and 52 bytes.
Bytes FirmwareLinkMessageOfFirstFrame() {
    Bytes message{0xF0, 0x00, 0x00, 0x00, 0x4A, 0x0A, 0x01, 0x34};
    message.resize(60, 0x5A);
    return message;
}

// One pumped controller with the host's side of its firmware link: every device object it
// arrives as is listened to, and blocks go out and come back as the upgrade library frames them.
class FirmwareLinkRig {
public:
    explicit FirmwareLinkRig(std::uint16_t productId = 0x1101)
        : simulator(Delivery::Pump), controller(simulator.AddController(FindControllerModel("RowanPro"))) {
        added_ = D4XDevice::D4XDeviceAdded().Add([this](const std::shared_ptr<D4XDevice>& device) {
            events.push_back("+" + std::to_string(device->InstanceId()));
            devices.push_back(device);
            device->MessageBReceived.Add(
                [this](const std::shared_ptr<D4XDevice>&, const Bytes& message) { received.push_back(message); });
        });
        removed_ = D4XDevice::D4XDeviceRemoved().Add([this](const std::shared_ptr<D4XDevice>& device) {
            events.push_back("-" + std::to_string(device->InstanceId()));
        });
        controller->SetProductId(productId);
        simulator.Plug(controller);
        Pump();
    }
    ~FirmwareLinkRig() {
        D4XDevice::D4XDeviceAdded().Remove(added_);
        D4XDevice::D4XDeviceRemoved().Remove(removed_);
    }

    void Pump() { time.Timers().Advance({}); }
    std::shared_ptr<D4XDevice> Device() const { return devices.back(); }

    // Connects a session: the connect block scrambled with the tool id, the session seed from
    // both randoms.
    void Connect() {
        BootBlock::Block plain{};
        plain[BootBlock::CommandOffset] = BootBlock::Connect;
        BootBlock::writeU32(plain, BootBlock::FirstArgumentOffset, Quorbel::Product::SdkId);
        const std::span<std::uint8_t> hostRandom = std::span(plain).subspan(BootBlock::SecondArgumentOffset, 16);
        for (std::size_t i = 0; i < hostRandom.size(); ++i) hostRandom[i] = static_cast<std::uint8_t>(17 * i + 3);
        const auto hostCrc = Quorbel::Checksums::crc16(hostRandom);
        auto reply = Exchange(plain, 28, Quorbel::Product::ToolId);
        Quorbel::Checksums::scrambleWithSeed(Quorbel::Product::ToolId, reply);
        ASSERT_TRUE(BootBlock::isWellFormed(reply)) << "no connect reply";
        session_ = static_cast<std::uint16_t>(hostCrc ^ Quorbel::Checksums::crc16(std::span(reply).subspan(28, 16)));
    }

    // A command without arguments in the session; the reply block, still scrambled, if any.
    BootBlock::Block Command(std::uint8_t command) {
        BootBlock::Block plain{};
        plain[BootBlock::CommandOffset] = command;
        return Exchange(plain, 12, session_);
    }

    ManualTimeScope time;
    Simulator simulator;
    std::shared_ptr<SimulatedController> controller;
    std::vector<std::string> events;
    std::vector<std::shared_ptr<D4XDevice>> devices;
    std::vector<Bytes> received;

private:
    BootBlock::Block Exchange(BootBlock::Block plain, std::uint16_t payloadLength, std::uint16_t seed) {
        BootBlock::seal(plain, payloadLength, ++stamp_);
        Quorbel::Checksums::scrambleWithSeed(seed, plain);
        received.clear();
        for (std::uint8_t n = 1; n <= 10; ++n) {
            Bytes message{0xF0, 0x00, 0x00, 0x00, 0x4A, 10, n, static_cast<std::uint8_t>(n < 10 ? 52 : 44)};
            message.insert(message.end(), plain.begin() + (n - 1) * 52, plain.begin() + (n - 1) * 52 + message[7]);
            message.resize(60, 0);
            Device()->SendMessage(message, 15);
        }
        Pump();
        BootBlock::Block reply{};
        for (const auto& message : received) {
            if (message.size() != 60 || message[0] != 0xF1 || message[4] != 0x4A) continue;
            const std::size_t sequence = message[6];
            std::copy_n(message.begin() + 8, message[7], reply.begin() + static_cast<std::ptrdiff_t>((sequence - 1) * 52));
        }
        return reply;
    }

    Dravin::Architecture::Event::EventToken added_;
    Dravin::Architecture::Event::EventToken removed_;
    std::uint16_t session_ = 0;
    std::uint32_t stamp_ = 0;
};

}  // namespace

TEST(SimulatedFirmwareLink, AHostLinkMessageReachesTheBootCodeWhoseFramesComeBackAsF1MessagesOnTheControllersThread) {
    // Before the simulator, so they outlive its threads.
    std::mutex mutex;
    std::condition_variable arrived;
    std::vector<Bytes> messages;
    std::vector<std::thread::id> threads;
    Simulator simulator(Delivery::Threads);
    auto controller = simulator.AddController(FindControllerModel("RowanPro"));
    simulator.Plug(controller);
    controller->Device()->MessageBReceived.Add([&](const std::shared_ptr<D4XDevice>&, const Bytes& message) {
        std::lock_guard lock(mutex);
        messages.push_back(message);
        threads.push_back(std::this_thread::get_id());
        arrived.notify_all();
    });

    // Not link messages: another type, another length, another first byte.
    auto other = FirmwareLinkMessageOfFirstFrame();
    controller->Device()->SendMessage(other, 9);
    controller->Device()->SendMessage(std::span(other).first(59), 15);
    other[0] = 0xF1;
    controller->Device()->SendMessage(other, 15);
    controller->Device()->SendMessage(FirmwareLinkMessageOfFirstFrame(), 15);

    std::unique_lock lock(mutex);
    arrived.wait_for(lock, std::chrono::seconds{30}, [&] { return !messages.empty(); });
    ASSERT_EQ(messages.size(), 1u);
    Bytes ack{0xF1, 0x00, 0x00, 0x00, 0x4C, 0x0A, 0x01};
    ack.resize(60, 0);
    EXPECT_EQ(messages[0], ack);
    EXPECT_NE(threads[0], std::this_thread::get_id());
    EXPECT_EQ(controller->Firmware()->Boot().linkStats().framesReceived, 1);
}

TEST(SimulatedFirmwareLink, InPumpModeTheBootCodeAnswersOnlyWhenPumpedNeverInsideTheSend) {
    FirmwareLinkRig rig;
    rig.received.clear();
    rig.Device()->SendMessage(FirmwareLinkMessageOfFirstFrame(), 15);
    EXPECT_TRUE(rig.received.empty());
    EXPECT_EQ(rig.controller->Firmware()->Boot().linkStats().framesReceived, 0);
    rig.Pump();
    ASSERT_EQ(rig.received.size(), 1u);
    EXPECT_EQ(Bytes(rig.received[0].begin(), rig.received[0].begin() + 7),
              (Bytes{0xF1, 0x00, 0x00, 0x00, 0x4C, 0x0A, 0x01}));
}

TEST(SimulatedFirmwareLink, AResetIsAcknowledgedThenReenumeratesUnderANewIdAndTheOldObjectsHandleIsInvalid) {
    FirmwareLinkRig rig;
    rig.Connect();
    const auto old = rig.Device();
    rig.Command(BootBlock::Reset);
    // The host's library waits for the answer to the reset block's last frame before it goes on.
    const auto acknowledged = std::any_of(rig.received.begin(), rig.received.end(), [](const Bytes& message) {
        return message.size() == 60 && message[0] == 0xF1 && message[4] == 0x4C && message[6] == 10;
    });
    EXPECT_TRUE(acknowledged) << "the reset block was not acknowledged before the controller left";
    EXPECT_EQ(rig.events, (std::vector<std::string>{"+1", "-1"}));
    EXPECT_TRUE(Dravin::Platform::GamingInput::RawGameController::RawGameControllers().empty())
        << "its raw game controller stayed behind";
    try {
        old->SendMessage(FirmwareLinkMessageOfFirstFrame(), 15);
        ADD_FAILURE() << "the controller took a message right after its reset";
    } catch (const std::exception& e) {
        EXPECT_NE(std::string(e.what()).find("0x80070006"), std::string::npos) << e.what();
    }

    rig.time.Timers().Advance(FirmwareResetDowntime - std::chrono::milliseconds{1});
    EXPECT_EQ(rig.events.size(), 2u);
    rig.time.Timers().Advance(std::chrono::milliseconds{1});
    ASSERT_EQ(rig.events, (std::vector<std::string>{"+1", "-1", "+2"}));
    const auto renewed = rig.Device();
    EXPECT_NE(renewed, old);
    EXPECT_EQ(renewed->HardwareVendorId(), old->HardwareVendorId());
    EXPECT_EQ(renewed->HardwareProductId(), old->HardwareProductId());
    const auto raws = Dravin::Platform::GamingInput::RawGameController::RawGameControllers();
    ASSERT_EQ(raws.size(), 1u);
    EXPECT_EQ(raws[0]->Identity().AccessoryInstanceId, 2u);
    EXPECT_THROW(old->SendMessage(Bytes{0x09}, 15), std::exception);
    // The boot code is back too: a new session connects.
    rig.Connect();
}

TEST(SimulatedFirmwareLink, AControllerUnpluggedWhileAwayForAResetStaysAwayUntilPluggedAgain) {
    FirmwareLinkRig rig;
    rig.Connect();
    rig.Command(BootBlock::Reset);
    rig.simulator.Unplug(rig.controller);
    rig.time.Timers().Advance(FirmwareResetDowntime * 2);
    EXPECT_EQ(rig.events, (std::vector<std::string>{"+1", "-1"}));

    rig.simulator.Plug(rig.controller);
    rig.Pump();
    EXPECT_EQ(rig.events, (std::vector<std::string>{"+1", "-1", "+2"}));
    EXPECT_TRUE(rig.controller->InBootMode());
    rig.Connect();
}

TEST(SimulatedFirmwareLink, BackFromAResetBeforeTheResultOnlyTheLinkAnswersAndAfterTheResultTheFlashedVersionShows) {
    struct Case {
        const char* name;
        std::string flashed;  // what the application in the flash begins with
        std::uint16_t build;  // the version the controller then reports
    };
    const Case cases[] = {
        {"a sample image", "FWVERSION=0999", 0x0999},
        {"an image without a version", "APPLICATION", 0x0152},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FirmwareLinkRig rig;
        rig.Connect();
        rig.Command(BootBlock::Reset);
        rig.time.Timers().Advance(FirmwareResetDowntime);
        ASSERT_EQ(rig.events.size(), 3u);
        EXPECT_TRUE(rig.controller->InBootMode());

        rig.received.clear();
        rig.controller->StartInputReports(std::chrono::milliseconds{8});
        rig.Device()->SendMessage(Padded({0x09}), 15);
        rig.Device()->SendMessage(Padded({0x0B}), 15);
        rig.Device()->SendMessage(Padded({0x07, 0x03}), 15);
        rig.time.Timers().Advance(std::chrono::milliseconds{40});
        EXPECT_TRUE(rig.received.empty()) << "a controller in boot mode answered";
        EXPECT_EQ(rig.controller->State().SelectedSlot, 1);

        rig.controller->Firmware()->Boot().editFlash([&](FlashMemory& flash) {
            flash.load(0x60000, Bytes(c.flashed.begin(), c.flashed.end()));
        });
        rig.Connect();
        rig.Command(BootBlock::UpgradeResult);
        rig.Command(BootBlock::Reset);
        rig.time.Timers().Advance(FirmwareResetDowntime);
        ASSERT_EQ(rig.events, (std::vector<std::string>{"+1", "-1", "+2", "-2", "+3"}));
        EXPECT_FALSE(rig.controller->InBootMode());
        EXPECT_EQ(rig.Device()->FirmwareVersionInfo().Build, c.build);
        rig.received.clear();
        rig.Device()->SendMessage(Padded({0x0B}), 15);
        rig.Pump();
        EXPECT_EQ(rig.received, std::vector<Bytes>{Padded({0x0C, 0x01})});
    }
}

TEST(SimulatedFirmwareLink, EachRowanProModeGetsTheLayoutOfItsPackage) {
    struct Case {
        std::uint16_t productId;
        std::uint16_t headKind;
    };
    // Wired editions take the triple-layout package, their modes through the dongle the single one.
    const Case cases[] = {{0x1101, HeadKind::Triple}, {0x1102, HeadKind::Plain}, {0x1117, HeadKind::Triple},
                          {0x1118, HeadKind::Plain}};
    for (const auto& c : cases) {
        const auto config = FirmwareLinkConfigFor(c.productId);
        EXPECT_EQ(config.layout.directoryMode, 1) << std::hex << c.productId;
        for (const auto& entry : config.layout.directory) EXPECT_EQ(entry.kind, c.headKind) << std::hex << c.productId;
        EXPECT_TRUE(config.threadedDelivery);
    }
}
