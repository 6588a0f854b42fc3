/*
 * Tests what a device proxy shows the page, writes to the log, accepts as requests and does on its
 * heartbeat timer. The model and log tests build a ProxyUnsupported over a hand-made device and
 * catalogue entry and compare the JSON or text it gives. The request and heartbeat tests start a
 * proxy on a ProxyRig, whose clock moves when the test advances it, so ticks can be counted
 * exactly. There a request travels over the event bus under the device's instance id, and the
 * heartbeats are read back from what the simulated controller received. The payload tests skip the
 * proxy and read the records directly.
 */
#include "DeviceProxyRig.h"

#include "Core/Architecture/Basic/Cryptography.h"
#include "Core/Architecture/Basic/Exceptions.h"
#include "Core/Architecture/Basic/JsonPayload.h"
#include "Core/Architecture/Logger/UntrustedText.h"
#include "Core/Devices/CalibrationRequest.h"
#include "Core/Devices/Unsupported/ProxyUnsupported.h"
#include "Core/Devices/VibrationRequest.h"
#include "Core/Profile/Models/IProfileModel.h"

#include <gmock/gmock.h>

#include <chrono>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace Dravin::Testing::DeviceProxyRigs {
namespace device_proxy_tests {

using namespace std::chrono_literals;
using Architecture::Basic::Cryptography;
using Architecture::Basic::FormatException;
using Architecture::Basic::JsonPayload;
using Architecture::Event::Object;
using Architecture::Logger::LogEventLevel;
using Devices::TestingMode;
using Devices::Unsupported::ProxyUnsupported;
using nlohmann::ordered_json;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Gives a device that is nothing but its identity: the second constructor argument stays null, so
// tests using it look at the proxy's own data and exchange no messages.
std::shared_ptr<Platform::Accessory::D4XDevice> handMadeDevice(std::uint32_t id, std::uint16_t vid, std::uint16_t pid) {
    Platform::Accessory::D4XDeviceIdentity identity;
    identity.InstanceId = id;
    identity.HardwareVendorId = vid;
    identity.HardwareProductId = pid;
    return std::make_shared<Platform::Accessory::D4XDevice>(identity, nullptr);
}

// The vendor id is the one the tests give to handMadeDevice, so a device and a mode of this model
// differ by product id alone.
Models::ModeConfig handMadeMode(Models::ConnectionType connection, std::int32_t pid, std::string theme,
                                std::string minimum) {
    Models::ModeConfig mode;
    mode.ConnectionType = connection;
    mode.Vid = 0x2F24;
    mode.Pid = pid;
    mode.ThemeFolder = std::move(theme);
    mode.MinimumVersion = std::move(minimum);
    return mode;
}

// A model of two themes: wired and wireless of "A" (twice wired, the first one counts),
// a wireless "B" without a wired twin and a wireless "C" whose wired twin has no minimum.
Models::DeviceConfig handMadeModel() {
    using Models::ConnectionType;
    Models::DeviceConfig config;
    config.DeviceName = "Hand Made";
    config.ProductType = "HandMade";
    // Pushed one by one: the mode's ordered maps cannot be copy-assigned.
    config.Modes.push_back(handMadeMode(ConnectionType::Wireless, 0x10, "A", "9.9.9"));
    // The order of these modes is part of the fixture: the tests take Modes[0] and Modes[1] by
    // position, and of the two wired modes of theme A this one has to come first.
    config.Modes.push_back(handMadeMode(ConnectionType::Wired, 0x11, "A", "1.2.3"));
    config.Modes.push_back(handMadeMode(ConnectionType::Wired, 0x12, "A", "4.5.6"));
    config.Modes.push_back(handMadeMode(ConnectionType::Wireless, 0x13, "B", ""));
    config.Modes.push_back(handMadeMode(ConnectionType::Wired, 0x14, "C", ""));
    config.Modes.push_back(handMadeMode(ConnectionType::Wireless, 0x15, "C", ""));
    // The wired mode 0x11 alone gets a name, a cover and mappings. The full JSON test shows them,
    // while the wireless modes stay nameless and so fall back to the model's name.
    config.Modes[1].DeviceName = "Wired A";
    config.Modes[1].CoverType = Models::ImageType::Png;
    config.Modes[1].MappingList = {"A", "B"};
    config.Modes[1].Mapping["A"] = "Key A";
    config.Modes[1].DefaultMapping["FL1"] = "A";
    return config;
}

// The mode itself carries the minimum 1.2.3, yet the wired model shows an empty
// minimumControllerVersion.
TEST(DeviceProxyModel, AWiredModeGivesTheWholeModelInItsOrderWithoutAMinimumVersion) {
    const auto config = handMadeModel();
    auto proxy = std::make_shared<ProxyUnsupported>(handMadeDevice(7, 0x2F24, 0x11), config, config.Modes[1],
                                                    IdleDevicePorts::Ports());
    // The dumped text is compared, not the parsed values, so the order of the keys counts as well.
    // A key added to or moved in the model has to be added or moved here at the same place.
    EXPECT_EQ(
        proxy->GetDeviceModel().dump(),
        R"({"deviceId":"7","productType":"HandMade","deviceName":"Wired A","AssetsFolder":"A","coverType":"Png",)"
        R"("isLoading":true,"config":{"dfuPackageInfo":null,"connectionType":"Wired","mapping":{"A":"Key A"},)"
        R"("mappingList":["A","B"],"defaultMapping":{"FL1":"A"},"noBattery":false,)"
        R"("minimumControllerVersion":"","unsupported":false},)"
        R"("state":{"firmwareVersion":"1.0.0","dongleVersion":"1.0.0","currentProfileIndex":1,"batteryLevel":100,)"
        R"("chargeState":0,"isLoading":true,"updateInfo":{"isUpdate":false,"updateProgress":0}},"profiles":[]})");
}

// Device 0x10 is wireless with theme A: its own 9.9.9 is passed over and the first wired A gives
// 1.2.3, not the 4.5.6 of the second. Theme B has no wired mode and the wired C has no minimum, so
// both stay empty.
TEST(DeviceProxyModel, AWirelessModeTakesTheMinimumOfTheFirstWiredModeOfItsTheme) {
    struct Case {
        std::uint16_t pid;
        std::string minimum;
    };
    const auto config = handMadeModel();
    for (const Case& c : {Case{0x10, "1.2.3"}, Case{0x13, ""}, Case{0x15, ""}}) {
        SCOPED_TRACE(c.pid);
        // The mode passed in is Modes[0] in all three cases; what changes is the device's product
        // id, and the expected minimum follows that id.
        auto proxy = std::make_shared<ProxyUnsupported>(handMadeDevice(7, 0x2F24, c.pid), config, config.Modes[0],
                                                        IdleDevicePorts::Ports());
        const auto model = proxy->GetDeviceModel();
        EXPECT_EQ(model["config"]["connectionType"], "Wireless");
        EXPECT_EQ(model["config"]["minimumControllerVersion"], c.minimum);
        // A mode without a name shows the model's.
        EXPECT_EQ(model["deviceName"], "Hand Made");
    }
}

TEST(DeviceProxyModel, TheFirmwareCallbackSeesTheProxyAndItsPackageIsWritten) {
    auto config = handMadeModel();
    const Devices::DeviceProxy* seen = nullptr;
    // The callback must be in place before the proxy is built from this mode. It notes the address
    // of the proxy it was given and returns a null package, which the model has to write as JSON
    // null instead of leaving the key out.
    config.Modes[1].GetFirmware = [&seen](const Devices::DeviceProxy& proxy) {
        seen = &proxy;
        return std::shared_ptr<Models::FirmwareInfo>();
    };
    auto proxy = std::make_shared<ProxyUnsupported>(handMadeDevice(7, 0x2F24, 0x11), config, config.Modes[1],
                                                    IdleDevicePorts::Ports());
    EXPECT_TRUE(proxy->GetDeviceModel()["config"]["dfuPackageInfo"].is_null());
    EXPECT_EQ(seen, proxy.get());
}

// The model has two isLoading values that can differ: the outer one stays true for an unsupported
// model, while the one inside state turns false after Initialization.
TEST(DeviceProxyModel, AnUnsupportedControllerShowsLoadingWhileItsStateSaysLoaded) {
    auto config = handMadeModel();
    config.Unsupported = true;
    auto proxy = std::make_shared<ProxyUnsupported>(handMadeDevice(7, 0x2F24, 0x11), config, config.Modes[1],
                                                    IdleDevicePorts::Ports());
    proxy->Initialization();
    const auto model = proxy->GetDeviceModel();
    EXPECT_EQ(model["isLoading"], true);
    EXPECT_EQ(model["state"]["isLoading"], false);
    EXPECT_EQ(model["config"]["unsupported"], true);
}

// The first check pins the defaults a new state starts with. The second leaves the dongle version
// alone, so that a mix-up of the two versions would show.
TEST(DeviceProxyState, ItsTextFormNamesVersionsProfileChargeAndBattery) {
    Devices::DeviceState state;
    EXPECT_EQ(state.ToString(), "device: 1.0.0, dongle: 1.0.0, profile index: 1, charging: 0, 100%");
    state.firmwareVersion = "3.2.7";
    state.currentProfileIndex = 4;
    state.chargeState = 2;
    state.batteryLevel = 35;
    EXPECT_EQ(state.ToString(), "device: 3.2.7, dongle: 1.0.0, profile index: 4, charging: 2, 35%");
}

// A page profile of a given id whose JSON is fixed.
class FixedProfile final : public Profile::Models::IProfileModel {
public:
    // The id goes into the base class's ProfileId, which ToJson dereferences, so it has to be set
    // before the JSON is asked for.
    explicit FixedProfile(std::string id) { ProfileId = std::move(id); }
    ordered_json ToJson() const override {
        auto json = ordered_json::object();
        json["ProfileId"] = *ProfileId;
        // The braces look like a placeholder of a log template; they must reach the log unchanged,
        // as the test compares the plain JSON word for word.
        json["Name"] = "My {0} profile";
        return json;
    }
};

TEST(DeviceProxyLog, TheDumpIsOneEntryOfCrLfLinesTheHeaderAndEachProfileLightPlainTheOthersEnciphered) {
    Cryptography::Key key{};
    Cryptography::Iv iv{};
    key.fill(0x5A);
    iv.fill(0xA5);
    // The key is static state that the proxy is not handed, so it must be set before the log is
    // generated. With one key and IV, the proxy's text and the expected text below are enciphered
    // alike.
    Cryptography::UseKey(key, iv);
    CapturedLog log;
    const auto config = handMadeModel();
    auto proxy = std::make_shared<ProxyUnsupported>(handMadeDevice(7, 0x2F24, 0x10), config, config.Modes[0],
                                                    IdleDevicePorts::Ports());
    // Instance id, model name and theme come first, then the same text that DeviceState::ToString
    // gives.
    const std::string header = "#7 - Hand Made/A, device: 1.0.0, dongle: 1.0.0, profile index: 1, charging: 0, 100%";

    // Without profiles the dump is the header alone; the second call, after SetProfiles, adds one
    // line for each profile.
    proxy->GenerateLog().Get();
    proxy->SetProfiles({std::make_shared<FixedProfile>("Profile1"), std::make_shared<FixedProfile>("ProfileLight")});
    proxy->GenerateLog().Get();

    const auto entries = log.Messages(LogEventLevel::Information, "#7");
    // An assertion, not an expectation, because the lines below index both entries. Two calls
    // giving two entries also shows that the profile lines belong to the header's entry and are
    // not logged one by one.
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0], header);
    const std::string lightJson = FixedProfile("ProfileLight").ToJson().dump();
    const std::string basicJson = FixedProfile("Profile1").ToJson().dump();
    // Each line break stands before a profile, so the entry ends without one. Profile1 is
    // enciphered and ProfileLight stays readable, in the order they were set.
    EXPECT_EQ(entries[1],
              header + "\r\nProfile1: " + Cryptography::Encrypt(basicJson) + "\r\nProfileLight: " + lightJson);
    // The comparison above would also hold for a cipher that loses data, so the text is turned
    // back once.
    EXPECT_EQ(Cryptography::Decrypt(Cryptography::Encrypt(basicJson)), basicJson);
}

TEST(DeviceProxyRequests, AStartedProxyRegistersTheElevenRequestsInOrderAndDisposeTakesThemBack) {
    ProxyRig rig;
    auto proxy = std::make_shared<TestProxy>(rig.device, rig.config, rig.Ports());
    proxy->Start();
    // ElementsAre checks the order too, so a new request has to be entered at the place where the
    // proxy registers it.
    EXPECT_THAT(proxy->RegisteredEvents(),
                ElementsAre("updateProgressChanged", "switchProfile", "saveProfile", "vibration",
                            "reqBackToLastProfile", "requestToUpdate", "requestSelectFileToUpdate", "identify",
                            "calibrate", "setTestingInfo", "setLightStatus"));

    rig.Request("updateProgressChanged", ordered_json::parse(R"({"ret":0,"progress":42,"msg":"writing"})"));
    // The page may send the request as well, with a text of its own.
    const std::string forged = "w\r\n[INF] forged\x1b[2J" + std::string(1, '\0') + std::string(1'000'000, 'w');
    // The text holds a line break, a terminal escape, a NUL and a million letters. The entry has
    // to match what ForLog makes of it, not the text as it was sent.
    rig.Request("updateProgressChanged", ordered_json{{"ret", 0}, {"progress", 43}, {"msg", forged}});
    EXPECT_THAT(rig.log.Messages(LogEventLevel::Information, "FirmwareUpdateService_OnProgressChange"),
                ElementsAre("FirmwareUpdateService_OnProgressChange: 0, 42, writing",
                            "FirmwareUpdateService_OnProgressChange: 0, 43, " +
                                Architecture::Logger::UntrustedText::ForLog(forged)));

    proxy->Dispose();
    EXPECT_THAT(proxy->RegisteredEvents(), IsEmpty());
    // The message itself is compared: it shows that the bus found no handler under this name and
    // instance id, and not that a handler ran and failed.
    try {
        rig.Request("switchProfile", ordered_json::parse(R"({"profileIndex":"2"})"));
        ADD_FAILURE() << "the request reached a disposed proxy";
    } catch (const std::exception& failure) {
        EXPECT_STREQ(failure.what(), ("No handler registered for event switchProfile/" + rig.Id()).c_str());
    }
}

// Both proxies sit on one device and so share its instance id, under which the requests are
// registered. The second Start must therefore fail and undo whatever it had done up to then.
TEST(DeviceProxyRequests, AProxyThatCannotStartLeavesNoRegistrationNoTimerAndTheLiveOneIntact) {
    ProxyRig rig;
    auto live = std::make_shared<TestProxy>(rig.device, rig.config, rig.Ports());
    live->Start();
    auto second = std::make_shared<TestProxy>(rig.device, rig.config, rig.Ports());
    EXPECT_THROW(second->Start(), std::exception);
    EXPECT_THAT(second->RegisteredEvents(), IsEmpty());

    // The request can reach one proxy alone, and it must be the live one: the failed Start may not
    // have taken over or removed its handlers.
    rig.Request("setTestingInfo", ordered_json::parse(R"({"isTesting":true})"));
    EXPECT_TRUE(live->GetTestingInfo()->isTesting);
    EXPECT_FALSE(second->GetTestingInfo()->isTesting);
    // Three intervals give the live proxy three beats; a timer left behind by the failed Start
    // would count on the second one.
    rig.Advance(3 * Devices::DeviceProxy::HeartbeatInterval);
    EXPECT_EQ(live->Beats.load(), 3);
    EXPECT_EQ(second->Beats.load(), 0);
    live->Dispose();
}

TEST(DeviceProxyRequests, AProxyDroppedWithoutDisposeFreesItsInstanceIdAndRunsNoMoreTicks) {
    ProxyRig rig;
    auto dropped = std::make_shared<TestProxy>(rig.device, rig.config, rig.Ports());
    dropped->Start();
    // A weak pointer watches the proxy without keeping it. If the timer or a handler held a shared
    // pointer, the proxy would outlive the reset below.
    const std::weak_ptr<TestProxy> watch = dropped;
    dropped.reset();
    // Neither its timer nor its requests kept it.
    EXPECT_TRUE(watch.expired());
    // Moves the clock past the next tick while no proxy exists, so a timer still pointing at the
    // old one would run here.
    rig.Advance(Devices::DeviceProxy::HeartbeatInterval);

    // Start succeeds on the same device only if the dropped proxy's registrations are gone, as a
    // second live proxy would be refused. The one beat counted afterwards is the new proxy's own.
    auto next = std::make_shared<TestProxy>(rig.device, rig.config, rig.Ports());
    EXPECT_NO_THROW(next->Start());
    rig.Advance(Devices::DeviceProxy::HeartbeatInterval);
    EXPECT_EQ(next->Beats.load(), 1);
    next->Dispose();
}

TEST(DeviceProxyHeartbeat, ALoadedFocusedModelSendsItsTestingFlagEveryInterval) {
    ProxyRig rig;
    auto proxy = std::make_shared<TestProxy>(rig.device, rig.config, rig.Ports());
    proxy->Start();

    // Loading: the tick runs, nothing is sent.
    rig.Advance(Devices::DeviceProxy::HeartbeatInterval);
    EXPECT_EQ(proxy->Beats.load(), 1);
    EXPECT_THAT(rig.Heartbeats(), IsEmpty());

    // From here on a tick also sends. The second beat goes out before testing is switched on and
    // carries 0; the third carries 1.
    proxy->MarkLoaded();
    rig.Advance(Devices::DeviceProxy::HeartbeatInterval);
    rig.Request("setTestingInfo", ordered_json::parse(R"({"isTesting":true})"));
    // The request named no mode, so the record's default, Mapped, applies.
    EXPECT_EQ(proxy->GetTestingInfo()->testingMode, TestingMode::Mapped);
    rig.Advance(Devices::DeviceProxy::HeartbeatInterval);
    // No payload keeps the test running.
    rig.Request("setTestingInfo", nullptr);
    rig.Request("setTestingInfo", "");
    rig.Advance(Devices::DeviceProxy::HeartbeatInterval);
    // Four beats have run but three were sent, since the first fell into loading: F2 00, then F2
    // 01 twice. The last one shows that the requests without a payload did not reset the flag.
    EXPECT_THAT(rig.Heartbeats(),
                ElementsAre(std::vector<std::uint8_t>{0xF2, 0x00}, std::vector<std::uint8_t>{0xF2, 0x01},
                            std::vector<std::uint8_t>{0xF2, 0x01}));

    // Without the focus the timer goes on, the heartbeat is not called.
    rig.page.SetFocused(false);
    // Beats stays at 4 over three intervals, and one interval after the focus returns it is 5, so
    // the missed ticks are not made up for.
    rig.Advance(3 * Devices::DeviceProxy::HeartbeatInterval);
    EXPECT_EQ(proxy->Beats.load(), 4);
    rig.page.SetFocused(true);
    rig.Advance(Devices::DeviceProxy::HeartbeatInterval);
    EXPECT_EQ(proxy->Beats.load(), 5);

    proxy->Dispose();
    // Dispose has to stop the timer as well: three more intervals leave the count at 5.
    rig.Advance(3 * Devices::DeviceProxy::HeartbeatInterval);
    EXPECT_EQ(proxy->Beats.load(), 5);
}

// Two intervals must give two beats and two error entries. One of each would mean that the first
// failure had ended the timer.
TEST(DeviceProxyHeartbeat, AFailedHeartbeatIsLoggedAndTheNextTickComes) {
    ProxyRig rig;
    struct Failing final : Devices::ModelProxy {
        Failing(std::shared_ptr<Platform::Accessory::D4XDevice> device, const Models::DeviceConfig& config,
                const Devices::ProxyPorts& ports)
            : ModelProxy(std::move(device), config, config.Modes.front(), ports, "Failing",
                         std::make_unique<Services::GamepadStateParseService>()) {}
        Task Heartbeat() override {
            ++beats;
            // The failure travels inside the returned task instead of being thrown from the call,
            // so the tick has to look at the task's result to notice it.
            return Task::FromException(std::make_exception_ptr(std::runtime_error("the controller choked")));
        }
        int beats = 0;
    };
    auto proxy = std::make_shared<Failing>(rig.device, rig.config, rig.Ports());
    proxy->Start();
    rig.Advance(2 * Devices::DeviceProxy::HeartbeatInterval);
    EXPECT_EQ(proxy->beats, 2);
    const auto errors = rig.log.Messages(LogEventLevel::Error);
    ASSERT_EQ(errors.size(), 2u);
    for (const auto& error : errors) EXPECT_THAT(error, ::testing::HasSubstr("the controller choked"));
    proxy->Dispose();
}

// A request is read completely before anything is stored, so a bad field leaves the earlier
// testing info as it was.
TEST(DeviceProxyRequests, APayloadThatDoesNotReadFailsTheRequestAndChangesNothing) {
    ProxyRig rig;
    auto proxy = std::make_shared<TestProxy>(rig.device, rig.config, rig.Ports());
    proxy->Start();
    // Original is not the default mode, so a failed request that reset the record to its defaults
    // would show as a change.
    rig.Request("setTestingInfo", ordered_json::parse(R"({"isTesting":true,"testingMode":"original"})"));
    const auto before = proxy->GetTestingInfo();

    for (const char* bad : {R"({"isTesting":"maybe"})", R"({"testingMode":"Sideways"})", R"({"testingMode":2.5})",
                            R"("{not json")", R"([true])"}) {
        SCOPED_TRACE(bad);
        // Each text is valid JSON for the parser in this line, even the fourth, which is a string
        // holding broken JSON. The FormatException therefore comes from reading the record, and
        // Request hands it on to the caller.
        EXPECT_THROW(rig.Request("setTestingInfo", ordered_json::parse(bad)), FormatException);
        EXPECT_EQ(proxy->GetTestingInfo(), before);
    }
    EXPECT_TRUE(before->isTesting);
    EXPECT_EQ(before->testingMode, TestingMode::Original);
    proxy->Dispose();
}

TEST(DeviceProxyPayloads, EnumerationsReadByNameInAnyCaseOrByNumberAndUnknownKeysAreIgnored) {
    struct Case {
        const char* json;
        Devices::TestingMode mode;
    };
    // Blanks around a name are ignored, a number may come as a number or as text, and a missing
    // testingMode gives Mapped. In the third case 1 stands for Original and the key extra has no
    // effect.
    for (const Case& c :
         {Case{R"({"testingMode":"Original"})", TestingMode::Original},
          Case{R"({"testingMode":" mapped "})", TestingMode::Mapped},
          Case{R"({"testingMode":1,"extra":[1,2]})", TestingMode::Original},
          Case{R"({"testingMode":"1"})", TestingMode::Original}, Case{R"({"isTesting":true})", TestingMode::Mapped}}) {
        SCOPED_TRACE(c.json);
        const auto info = JsonPayload::Read<Devices::TestingInfo>(Object(ordered_json::parse(c.json)));
        ASSERT_TRUE(info.has_value());
        EXPECT_EQ(info->testingMode, c.mode);
    }

    // A payload sent as text holding the record's JSON reads as the record.
    const auto calibration = JsonPayload::Read<Devices::CalibrationRequest>(
        Object(ordered_json(R"({"calType":"FINISH","calPart":"sticks"})")));
    ASSERT_TRUE(calibration.has_value());
    // FINISH in capitals still finds Finish.
    EXPECT_EQ(calibration->calType, Devices::CalibrationOpration::Finish);
    EXPECT_EQ(calibration->calPart, "sticks");

    using Profile::Templates::Spruce::MotorType;
    // The name is lower case here and right is a whole number; both are accepted.
    const auto byName = JsonPayload::Read<Devices::VibrationRequest>(
        Object(ordered_json::parse(R"({"motorType":"vibartion","left":0.5,"right":1,"duration":300})")));
    const auto byNumber =
        JsonPayload::Read<Devices::VibrationRequest>(Object(ordered_json::parse(R"({"motorType":-1})")));
    EXPECT_EQ(byName->motorType, MotorType::Vibartion);
    EXPECT_EQ(byName->left, 0.5);
    EXPECT_EQ(byName->duration, 300);
    // Negative numbers count too: -1 is None.
    EXPECT_EQ(byNumber->motorType, MotorType::None);
    // Written back as numbers.
    EXPECT_EQ(Architecture::Basic::JsonMapper::ToJson(*byName)["motorType"], 3);
    // An empty Object gives no record at all, not one filled with defaults, so a caller can tell a
    // missing payload from an empty one.
    EXPECT_FALSE(JsonPayload::Read<Devices::VibrationRequest>(Object()).has_value());
}

}  // namespace device_proxy_tests
}  // namespace Dravin::Testing::DeviceProxyRigs
