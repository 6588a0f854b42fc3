#include "Core/Devices/Birch/Proxy.h"
#include "Core/Devices/BirchPro/Proxy.h"
#include "Core/Devices/BirchProAir/Proxy.h"
#include "Core/Devices/CedarPro/Proxy.h"
#include "Core/Devices/Catalogue/Configuration.h"
#include "Core/Devices/Maple/Proxy.h"
#include "Core/Devices/Rowan/ProxyRowanLite.h"
#include "Core/Devices/RowanLitePlus/Proxy.h"
#include "Core/Devices/RowanPro/Proxy.h"
#include "Core/Devices/Unsupported/ProxyUnsupported.h"
#include "Platform/Accessory/D4XDevice.h"
#include "Simulator/Controllers/ControllerModel.h"
#include "Simulator/Controllers/Simulator.h"
#include "fixtures/ManualTimerService.h"

#include "CatalogueRig.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <typeinfo>
#include <utility>
#include <vector>

namespace catalogue_lookup_tests {

using Dravin::Devices::Catalogue::Configuration;
using Dravin::Models::ConnectionType;
using Dravin::Models::DeviceConfig;
using Dravin::Models::ImageType;
using Dravin::Models::ModeConfig;
using Dravin::Platform::Accessory::D4XDevice;
using Dravin::Platform::Accessory::D4XDeviceIdentity;
using Dravin::Testing::CatalogueModel;

constexpr std::int32_t makerVendorId = 0x3A7F;

// A device that only tells its ids; nothing else of it is read by a lookup.
std::shared_ptr<D4XDevice> deviceWithIds(std::int32_t vendorId, std::int32_t productId) {
    return std::make_shared<D4XDevice>(
        D4XDeviceIdentity{.InstanceId = 7,
                          .HardwareVendorId = static_cast<std::uint16_t>(vendorId),
                          .HardwareProductId = static_cast<std::uint16_t>(productId),
                          .Views = {}},
        nullptr);
}

struct Lookup {
    bool found = false;
    const DeviceConfig* config = nullptr;
    const ModeConfig* mode = nullptr;
};

// Outputs that held something before must come back cleared on a miss.
const DeviceConfig& staleModel() {
    static const DeviceConfig model = [] {
        DeviceConfig config;
        config.Modes.emplace_back();
        return config;
    }();
    return model;
}

Lookup lookUp(std::int32_t vendorId, std::int32_t productId) {
    Lookup lookup{.config = &staleModel(), .mode = &staleModel().Modes.front()};
    lookup.found = Configuration::IsSupportedDevice(*deviceWithIds(vendorId, productId), lookup.config, lookup.mode);
    return lookup;
}

TEST(Configuration, ModelsInTheirOrderWithTheirModes) {
    struct Model {
        std::string productType;
        std::string deviceName;
        std::size_t modes;
        bool noBattery;
        std::string minimumVersion;
        std::string calibrationVersion;
    };
    const std::vector<Model> expected = {
        {"RowanPro", "Rowan Pro XBox", 24, false, "", ""},
        {"CedarPro", "Cedar Pro XBox", 1, true, "", ""},
        {"BirchProAir", "Birch Pro Air", 3, true, "", "1.4.6"},
        {"RowanLite", "Rowan Lite", 12, true, "6.4.5", "6.6.4"},
        {"Unsupported", "Unsupported", 39, true, "", ""},
        {"Maple", "ORIEL", 2, true, "1.5.5", "1.5.5"},
        {"Birch", "Birch", 8, true, "9.9.9", "9.9.9"},
        {"RowanLitePlus", "Rowan Lite Plus", 1, true, "0.0.1", "0.0.1"},
        {"BirchPro", "Birch Pro XBox", 4, false, "", ""},
    };
    const auto& configs = Configuration::DeviceConfigs();
    ASSERT_EQ(configs.size(), expected.size());
    for (std::size_t i = 0; i < configs.size(); ++i) {
        const DeviceConfig& config = configs[i];
        const Model& model = expected[i];
        EXPECT_EQ(config.ProductType, model.productType);
        EXPECT_EQ(config.DeviceName, model.deviceName) << model.productType;
        EXPECT_EQ(config.Modes.size(), model.modes) << model.productType;
        EXPECT_EQ(config.NoBattery, model.noBattery) << model.productType;
        EXPECT_EQ(config.Unsupported, model.productType == "Unsupported") << model.productType;
        EXPECT_EQ(config.MinimumVersion, model.minimumVersion) << model.productType;
        EXPECT_EQ(config.CalibrationVersion, model.calibrationVersion) << model.productType;
        EXPECT_TRUE(config.Proxy) << model.productType;
        for (const ModeConfig& mode : config.Modes) EXPECT_EQ(mode.Vid, makerVendorId) << model.productType;
    }
}

// Product id, XInput id, connection and picture of each mode, and the fields that differ
// from a mode's defaults.
TEST(Configuration, ModesOfEveryModel) {
    struct Mode {
        std::int32_t pid;
        std::int32_t xinputPid;
        ConnectionType connection;
        std::string themeFolder;
        ImageType cover = ImageType::Svg;
        std::string deviceName = {};
        std::string minimumVersion = {};
        std::string calibrationVersion = {};
    };
    const auto wired = ConnectionType::Wired;
    const auto wireless = ConnectionType::Wireless;
    const auto png = ImageType::Png;
    const auto svg = ImageType::Svg;
    std::map<std::string, std::vector<Mode>> expected = {
        {"RowanPro",
         {{0x1101, 0x2101, wired, "White"},       {0x1102, 0x2101, wireless, "White"},
          {0x1103, 0x2102, wired, "Black"},       {0x1104, 0x2102, wireless, "Black"},
          {0x1105, 0x2103, wired, "Nocturne"},    {0x1106, 0x2103, wireless, "Nocturne"},
          {0x1107, 0x2104, wired, "Stormcrest", png}, {0x1108, 0x2104, wireless, "Stormcrest", png},
          {0x1109, 0x2105, wired, "Cindervale", png, "", "5.0.5"},
          {0x110A, 0x2105, wireless, "Cindervale", png, "", "5.0.7"},
          {0x110B, 0x2101, wired, "Riverside"},   {0x110C, 0x2101, wireless, "Riverside"},
          {0x110D, 0x2101, wired, "Pewterline"},  {0x110E, 0x2101, wireless, "Pewterline"},
          {0x110F, 0x2101, wired, "Silver"},      {0x1110, 0x2101, wireless, "Silver"},
          {0x1111, 0x2101, wired, "White"},       {0x1112, 0x2101, wireless, "White"},
          {0x1113, 0x2101, wired, "Purple"},      {0x1114, 0x2101, wireless, "Purple"},
          {0x1115, 0x2101, wired, "Orange"},      {0x1116, 0x2101, wireless, "Orange"},
          {0x1117, 0x2101, wired, "Targetry"},    {0x1118, 0x2101, wireless, "Targetry"}}},
        {"CedarPro", {{0x1201, 0x2201, wired, "White"}}},
        {"BirchProAir",
         {{0x1301, 0x2301, wired, "Black"},
          {0x1302, 0x2301, wired, "Meadow", png, "Birch Pro Air Meadow"},
          {0x1303, 0x2301, wired, "Mossback"}}},
        {"Maple",
         {{0x1601, 0x2601, wired, "Black"}, {0x1602, 0x2602, wired, "Gold", svg, "ORIEL-SURGE", "1.1.9", "1.1.9"}}},
        {"RowanLitePlus", {{0x1801, 0x2801, wired, "White", svg, "Rowan Lite Plus"}}},
        {"BirchPro",
         {{0x1901, 0x2901, wired, "Mossback"},
          {0x1902, 0x2901, wireless, "Mossback"},
          {0x1903, 0x2901, wired, "Honey"},
          {0x1904, 0x2901, wireless, "Honey"}}},
    };
    for (std::int32_t pid = 0x1401; pid <= 0x140B; ++pid) {
        expected["RowanLite"].push_back({pid, 0x2401, wired, "White", svg, pid <= 0x1408 ? "Rowan Lite" : "Rowan Mag"});
    }
    expected["RowanLite"].push_back({0x140C, 0x2401, wired, "Black", svg, "Rowan", "3.2.7", "3.2.7"});
    for (std::int32_t pid = 0x1701; pid <= 0x1708; ++pid) expected["Birch"].push_back({pid, 0x2701, wired, "White"});

    for (const auto& [productType, modes] : expected) {
        const DeviceConfig& config = CatalogueModel(productType);
        ASSERT_EQ(config.Modes.size(), modes.size()) << productType;
        for (std::size_t i = 0; i < modes.size(); ++i) {
            const ModeConfig& mode = config.Modes[i];
            const Mode& want = modes[i];
            SCOPED_TRACE(productType + " mode " + std::to_string(i));
            EXPECT_EQ(mode.Pid, want.pid);
            EXPECT_EQ(mode.XInputPid, want.xinputPid);
            EXPECT_EQ(mode.ConnectionType, want.connection);
            EXPECT_EQ(mode.ThemeFolder, want.themeFolder);
            EXPECT_EQ(mode.CoverType, want.cover);
            EXPECT_EQ(mode.DeviceName, want.deviceName);
            EXPECT_EQ(mode.MinimumVersion, want.minimumVersion);
            EXPECT_EQ(mode.CalibrationVersion, want.calibrationVersion);
            EXPECT_TRUE(mode.GetFirmware);
        }
    }
}

TEST(Configuration, NoIdOfTheBuiltInListIsThatOfASupportedMode) {
    std::set<std::int32_t> supported;
    std::vector<std::int32_t> listed;
    for (const DeviceConfig& config : Configuration::DeviceConfigs()) {
        for (const ModeConfig& mode : config.Modes) {
            if (config.Unsupported) {
                listed.push_back(mode.Pid);
                EXPECT_FALSE(mode.GetFirmware) << mode.DeviceName;
                continue;
            }
            EXPECT_TRUE(supported.insert(mode.Pid).second) << "product id " << mode.Pid << " twice";
            supported.insert(mode.XInputPid);
        }
    }
    for (const auto pid : listed) EXPECT_FALSE(supported.contains(pid)) << "listed product id " << pid;
}

TEST(Configuration, DeviceOfNoModeIsNotSupported) {
    for (const auto& [vendorId, productId] :
         std::vector<std::pair<std::int32_t, std::int32_t>>{{makerVendorId, 0x1000}, {0x045E, 0x1101}, {0, 0}}) {
        const auto lookup = lookUp(vendorId, productId);
        EXPECT_FALSE(lookup.found);
        EXPECT_EQ(lookup.config, nullptr);
        EXPECT_EQ(lookup.mode, nullptr);
        const ModeConfig* mode = &CatalogueModel("Birch").Modes.front();
        EXPECT_FALSE(Configuration::TryGetUnsupportedDevice(vendorId, productId, mode));
        EXPECT_EQ(mode, nullptr);
    }
}

TEST(Configuration, ModeOfASupportedDeviceIsTheFirstWithItsIds) {
    const auto lookup = lookUp(makerVendorId, 0x110A);
    ASSERT_TRUE(lookup.found);
    EXPECT_EQ(lookup.config, &CatalogueModel("RowanPro"));
    EXPECT_EQ(lookup.mode, &CatalogueModel("RowanPro").Modes[9]);
    // A supported mode is no unsupported controller.
    const ModeConfig* mode = nullptr;
    EXPECT_FALSE(Configuration::TryGetUnsupportedDevice(makerVendorId, 0x110A, mode));
    EXPECT_EQ(mode, nullptr);
}

TEST(Configuration, ListedControllerIsTheUnsupportedModelInTheModeNamedAfterItsEntry) {
    const DeviceConfig& unsupported = CatalogueModel("Unsupported");
    for (const auto& [productId, name] : std::vector<std::pair<std::int32_t, std::string>>{
             {0x1501, "Spruce"}, {0x1508, "CedarSlim"}, {0x1524, "RowanProCore"}, {0x1526, "Poplar_8K"}}) {
        const auto lookup = lookUp(makerVendorId, productId);
        ASSERT_TRUE(lookup.found) << name;
        EXPECT_EQ(lookup.config, &unsupported);
        ASSERT_NE(lookup.mode, nullptr);
        EXPECT_EQ(lookup.mode->DeviceName, name);
        const ModeConfig* mode = nullptr;
        EXPECT_TRUE(Configuration::TryGetUnsupportedDevice(makerVendorId, productId, mode));
        EXPECT_EQ(mode, lookup.mode);
    }
}

TEST(Configuration, IdListedTwiceIsTheFirstEntrys) {
    const DeviceConfig& unsupported = CatalogueModel("Unsupported");
    std::int32_t shared = 0;
    for (const ModeConfig& mode : unsupported.Modes) {
        if (mode.DeviceName == "HazelPro") {
            shared = mode.Pid;
            break;
        }
    }
    const auto lookup = lookUp(makerVendorId, shared);
    ASSERT_TRUE(lookup.found);
    ASSERT_NE(lookup.mode, nullptr);
    EXPECT_EQ(lookup.mode->DeviceName, "CedarPro");
    const ModeConfig* mode = nullptr;
    ASSERT_TRUE(Configuration::TryGetUnsupportedDevice(makerVendorId, shared, mode));
    EXPECT_EQ(mode->DeviceName, "CedarPro");
}

TEST(Configuration, EverySimulatedControllerIsTheModelOfItsName) {
    Dravin::Testing::ManualTimeScope time;
    Dravin::Simulator::Controllers::Simulator simulator(Dravin::Simulator::Controllers::Delivery::Pump);
    for (const auto& model : Dravin::Simulator::Controllers::ControllerModels()) {
        auto controller = simulator.AddController(model);
        simulator.Plug(controller);
        const DeviceConfig* config = nullptr;
        const ModeConfig* mode = nullptr;
        ASSERT_TRUE(Configuration::IsSupportedDevice(*controller->Device(), config, mode)) << model.Name;
        EXPECT_EQ(config->ProductType, model.Name);
        EXPECT_EQ(mode, &config->Modes.front()) << model.Name;
    }
}

TEST(Configuration, EachModelMakesItsOwnProxy) {
    Dravin::Testing::ManualTimeScope time;
    Dravin::Simulator::Controllers::Simulator simulator(Dravin::Simulator::Controllers::Delivery::Pump);
    namespace Devices = Dravin::Devices;
    const std::map<std::string, std::function<bool(const Devices::DeviceProxy&)>> isModelProxy = {
        {"RowanPro", [](const auto& p) { return dynamic_cast<const Devices::RowanPro::Proxy*>(&p) != nullptr; }},
        {"CedarPro", [](const auto& p) { return dynamic_cast<const Devices::CedarPro::Proxy*>(&p) != nullptr; }},
        {"BirchProAir", [](const auto& p) { return typeid(p) == typeid(Devices::BirchProAir::Proxy); }},
        {"RowanLite", [](const auto& p) { return dynamic_cast<const Devices::Rowan::ProxyRowanLite*>(&p) != nullptr; }},
        {"Unsupported",
         [](const auto& p) { return dynamic_cast<const Devices::Unsupported::ProxyUnsupported*>(&p) != nullptr; }},
        {"Maple", [](const auto& p) { return dynamic_cast<const Devices::Maple::Proxy*>(&p) != nullptr; }},
        {"Birch", [](const auto& p) { return dynamic_cast<const Devices::Birch::Proxy*>(&p) != nullptr; }},
        {"RowanLitePlus",
         [](const auto& p) { return dynamic_cast<const Devices::RowanLitePlus::Proxy*>(&p) != nullptr; }},
        {"BirchPro", [](const auto& p) { return dynamic_cast<const Devices::BirchPro::Proxy*>(&p) != nullptr; }},
    };
    for (const DeviceConfig& config : Configuration::DeviceConfigs()) {
        auto controller = simulator.AddController(Dravin::Simulator::Controllers::FindControllerModel(config.ProductType));
        simulator.Plug(controller);
        const auto proxy =
            config.Proxy(controller->Device(), config, config.Modes.back(), Dravin::Testing::IdleDevicePorts::Ports());
        ASSERT_NE(proxy, nullptr) << config.ProductType;
        EXPECT_TRUE(isModelProxy.at(config.ProductType)(*proxy)) << config.ProductType;
        EXPECT_EQ(&proxy->Config(), &config);
        EXPECT_EQ(&proxy->ModeConfig(), &config.Modes.back());
    }
}

}  // namespace catalogue_lookup_tests
