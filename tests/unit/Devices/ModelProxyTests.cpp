/*
 * Raises device messages on a rig and checks what the proxy passes on to the page, the log and its
 * own state. The fixture brings a TestProxy up through Start, Initialization, Arrival and Open, in
 * that order, and its tests then send reports, other answers or page requests. The final test
 * takes the same path with the proxy of each model, built by a factory on a rig of its own. Rigs
 * are not shared between tests, so the recorded key changes and log entries can be counted
 * exactly.
 */
#include "DeviceProxyRig.h"

#include "Core/Devices/Birch/Proxy.h"
#include "Core/Devices/BirchPro/Proxy.h"
#include "Core/Devices/BirchProAir/Proxy.h"
#include "Core/Devices/CedarPro/Proxy.h"
#include "Core/Devices/Maple/Proxy.h"
#include "Core/Devices/Rowan/ProxyRowanLite.h"
#include "Core/Devices/RowanLitePlus/Proxy.h"
#include "Core/Devices/RowanPro/Proxy.h"

#include <gmock/gmock.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace Dravin::Testing::DeviceProxyRigs {
namespace model_proxy_tests {

using Architecture::Logger::LogEventLevel;
using nlohmann::ordered_json;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// An input report of current firmware with the given status bytes.
std::vector<std::uint8_t> report(std::uint8_t calMode, std::uint8_t calStatus, std::uint8_t charge,
                                 std::uint8_t battery) {
    // The length of 60 and the marker 0xE0 in front are what make the proxy treat a message as a
    // report. The routing test sends 59 bytes of 0xE0 and 60 bytes starting with 0x05, and neither
    // of them changes the keys.
    std::vector<std::uint8_t> bytes(60, 0x80);
    bytes[0] = 0xE0;
    bytes[26] = calMode;
    bytes[27] = calStatus;
    bytes[28] = charge;
    bytes[29] = battery;
    return bytes;
}

class ModelProxyTest : public ::testing::Test {
protected:
    void SetUp() override {
        proxy_ = std::make_shared<TestProxy>(rig_.device, rig_.config, rig_.Ports(), true);
        proxy_->Start();
        proxy_->Initialization();
        // Get() waits until opening has finished, so a test starts with the controller open.
        proxy_->Arrival()->Open().Get();
    }
    // The test that disposes the proxy itself gets here as well, so Dispose has to accept a second
    // call.
    void TearDown() override { proxy_->Dispose(); }

    // Raises the event with the rig's device as the sender, as if the message had come from the
    // controller. The tests read the page straight after this returns.
    void Receive(const std::vector<std::uint8_t>& data) { rig_.device->MessageBReceived.Raise(rig_.device, data); }

    ProxyRig rig_;
    std::shared_ptr<TestProxy> proxy_;
};

TEST_F(ModelProxyTest, EveryReportReachesThePageAndTheCalibrationStateOnlyWhenItChanges) {
    // Two pairs of equal reports and a single one: each of the five must reach the page as a key
    // change, while the calibration state is sent twice, at the third and the fifth report. The
    // leading 0, 0 reports send none.
    Receive(report(0, 0, 1, 80));
    Receive(report(0, 0, 1, 80));
    Receive(report(1, 0x15, 0, 79));
    Receive(report(1, 0x15, 0, 79));
    Receive(report(2, 0x0A, 2, 78));

    const auto changes = rig_.page.KeyChanges();
    ASSERT_EQ(changes.size(), 5u);
    for (const auto& change : changes) EXPECT_EQ(change.deviceId, rig_.Id());
    // Each report's old state is the one before it.
    EXPECT_EQ(changes[0].oldState.Battery, 0);
    EXPECT_EQ(changes[3].oldState.Battery, 79);
    EXPECT_EQ(changes[4].oldState.CalMode, 1);

    const auto id = rig_.Id();
    // The status byte has one bit for each part, from LS in bit 0 to Sensor in bit 4. 0x15 is
    // binary 10101 and sets LS, LT and Sensor; 0x0A is 01010 and sets RS and RT. isCalMode is true
    // for mode 2 and still false for mode 1.
    EXPECT_THAT(
        rig_.page.Sent("CalibrationStateChanged"),
        ElementsAre(
            ordered_json::parse(R"({"deviceId":")" + id +
                                R"(","isCalMode":false,"LS":true,"RS":false,"LT":true,"RT":false,"Sensor":true})"),
            ordered_json::parse(R"({"deviceId":")" + id +
                                R"(","isCalMode":true,"LS":false,"RS":true,"LT":false,"RT":true,"Sensor":false})")));
    const auto state = proxy_->GetDeviceState();
    EXPECT_EQ(state.batteryLevel, 78);
    EXPECT_EQ(state.chargeState, 2);
    // The key state keeps the mode as the number from the report, whereas the page gets a bool.
    EXPECT_EQ(proxy_->KeyState().CalMode, 2);
}

TEST_F(ModelProxyTest, MessagesAreRoutedByLengthMarkerAndFirmwareFlag) {
    // An answer has the length of a report but another first byte, so it goes to OtherMessages and
    // leaves the keys alone.
    std::vector<std::uint8_t> answer(60, 0);
    answer[0] = 0x05;
    const std::vector<std::uint8_t> oldReport(32, 0);

    Receive(oldReport);                            // the flag is clear: ignored
    Receive(std::vector<std::uint8_t>(59, 0xE0));  // no message of ours
    Receive(answer);
    EXPECT_THAT(rig_.page.KeyChanges(), IsEmpty());
    EXPECT_THAT(proxy_->OtherMessages, ElementsAre(answer));

    // The flag adds the 32-byte form without shutting out the 60-byte one: both messages below
    // change the keys, which makes two. The old report must not land in OtherMessages either, so
    // that count stays at 1.
    proxy_->UseOldFirmware();
    Receive(oldReport);
    Receive(report(0, 0, 0, 50));
    EXPECT_EQ(rig_.page.KeyChanges().size(), 2u);
    EXPECT_EQ(proxy_->OtherMessages.size(), 1u);
}

TEST_F(ModelProxyTest, PlaceholdersWarnAndStartUpAndDisposeAreLogged) {
    // Both requests are known to the proxy but not carried out. Each gives one warning with the
    // name of the request and of the model.
    rig_.Request("switchProfile", ordered_json::parse(R"({"profileIndex":"2"})"));
    rig_.Request("identify", nullptr);
    EXPECT_THAT(rig_.log.Messages(LogEventLevel::Warning, "The request"),
                ElementsAre("The request switchProfile is not available for TestModel in this version",
                            "The request identify is not available for TestModel in this version"));
    EXPECT_THAT(rig_.log.Messages(LogEventLevel::Information, "TestModel proxy"),
                ElementsAre("TestModel proxy initialization"));
    // Opening the controller and refusing two requests do not end the loading state.
    EXPECT_TRUE(proxy_->GetDeviceState().isLoading);

    proxy_->Dispose();
    // The log keeps its earlier entries, so the start-up line is expected again in front of the
    // new one.
    EXPECT_THAT(rig_.log.Messages(LogEventLevel::Information, "TestModel proxy"),
                ElementsAre("TestModel proxy initialization", "TestModel proxy disposed"));
    // Detached: a report no longer reaches the page.
    Receive(report(0, 0, 0, 50));
    EXPECT_THAT(rig_.page.KeyChanges(), IsEmpty());
}

TEST(ModelProxies, EachModelStartsAndEndsUnderItsNameAndItsReportsReachThePage) {
    using Factory = std::function<std::shared_ptr<Devices::ModelProxy>(
        std::shared_ptr<Platform::Accessory::D4XDevice>, const Models::DeviceConfig&, const Models::ModeConfig&,
        const Devices::ProxyPorts&)>;
    struct Case {
        const char* name;
        Factory make;
    };
    // Makes a factory for the proxy type P. P appears in no argument and cannot be deduced, so the
    // calls below name it through make.operator()<P>(). The inner lambda returns a shared_ptr<P>,
    // which the Factory signature converts to the common base.
    const auto make = []<typename P>() -> Factory {
        return [](auto device, const auto& config, const auto& mode, const auto& ports) {
            return std::make_shared<P>(std::move(device), config, mode, ports);
        };
    };
    // The name is the one the proxy logs under, not its namespace: Birch, ProxyRowanLite,
    // RowanLitePlus and Maple all log as BirchProAir.
    const std::vector<Case> cases{
        {"RowanPro", make.operator()<Devices::RowanPro::Proxy>()},
        {"CedarPro", make.operator()<Devices::CedarPro::Proxy>()},
        {"BirchPro", make.operator()<Devices::BirchPro::Proxy>()},
        {"BirchProAir", make.operator()<Devices::BirchProAir::Proxy>()},
        {"BirchProAir", make.operator()<Devices::Birch::Proxy>()},
        {"BirchProAir", make.operator()<Devices::Rowan::ProxyRowanLite>()},
        {"BirchProAir", make.operator()<Devices::RowanLitePlus::Proxy>()},
        {"BirchProAir", make.operator()<Devices::Maple::Proxy>()},
    };
    for (const auto& c : cases) {
        // A new rig for each case keeps the page and the log empty at its start, which the exact
        // counts below rely on.
        ProxyRig rig;
        auto proxy = c.make(rig.device, rig.config, rig.config.Modes.front(), rig.Ports());
        SCOPED_TRACE(c.name);
        proxy->Start();
        proxy->Initialization();
        // As discovery does once the page has the controller.
        proxy->Arrival()->Open().Get();
        // The old-firmware flag has not been set, so these 32 bytes are ignored and the 60-byte
        // report after them makes the single key change.
        rig.device->MessageBReceived.Raise(rig.device, std::vector<std::uint8_t>(32, 0));
        rig.device->MessageBReceived.Raise(rig.device, report(0, 0, 0, 42));
        EXPECT_EQ(rig.page.KeyChanges().size(), 1u);
        EXPECT_EQ(proxy->GetDeviceState().batteryLevel, 42);
        // Disposed before the log is read, because the closing line is part of what is expected.
        proxy->Dispose();
        EXPECT_THAT(
            rig.log.Messages(LogEventLevel::Information, c.name),
            ElementsAre(std::string(c.name) + " proxy initialization", std::string(c.name) + " proxy disposed"));
    }
}

}  // namespace model_proxy_tests
}  // namespace Dravin::Testing::DeviceProxyRigs
