/*
 * Checks the device catalogue from two sides: the entries Configuration builds must agree with the
 * rows they come from, and a lookup by vendor and product id must lead to the right model and
 * mode. The row checks compare by position, so order counts as much as content. The lookup checks
 * mostly go through lookUp, which wraps the ids in a D4XDevice and passes outputs that are already
 * set. Models and modes found are compared by address, because a lookup is expected to give out
 * the catalogue's own objects. The last tests hold the catalogue against the simulator's
 * controllers and the proxies its models make.
 */
#include "Core/Devices/Catalogue/CatalogueRows.h"
#include "Core/Devices/Catalogue/Configuration.h"
#include "Core/Devices/Catalogue/MappingTables.h"
#include "Core/Devices/Catalogue/UnsupportedDeviceConfigLoader.h"
#include "Core/Devices/PackageRow.h"
#include "Core/Devices/Unsupported/ProxyUnsupported.h"
#include "Platform/Accessory/D4XDevice.h"
#include "Simulator/Controllers/ControllerModel.h"
#include "Simulator/Controllers/Simulator.h"
#include "fixtures/IdleDevicePorts.h"
#include "fixtures/ManualTimerService.h"

#include "CatalogueRig.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <typeindex>
#include <typeinfo>
#include <utility>
#include <vector>

namespace catalogue_lookup_tests {

using Dravin::Devices::DeviceProxy;
using Dravin::Devices::PackageRow;
using Dravin::Devices::Catalogue::CatalogueRows;
using Dravin::Devices::Catalogue::Configuration;
using Dravin::Devices::Catalogue::MappingTables;
using Dravin::Devices::Catalogue::ModelRow;
using Dravin::Devices::Catalogue::ModeRow;
using Dravin::Devices::Catalogue::ProxyKind;
using Dravin::Devices::Catalogue::UnsupportedDeviceConfigLoader;
using Dravin::Models::ConnectionType;
using Dravin::Models::DeviceConfig;
using Dravin::Models::ModeConfig;
using Dravin::Platform::Accessory::D4XDevice;
using Dravin::Platform::Accessory::D4XDeviceIdentity;
using Dravin::Testing::CatalogueModel;
using Dravin::Testing::IdleDevicePorts;
using Dravin::Testing::ModeRowsOf;
using Dravin::Testing::PackageRowOf;

// The vendor id that the modes of all catalogue models must carry; the lookups below combine it
// with a product id.
constexpr std::int32_t makerVendorId = 0x3A7F;

// A device that only tells its ids; nothing else of it is read by a lookup.
std::shared_ptr<D4XDevice> deviceWithIds(std::int32_t vendorId, std::int32_t productId) {
    // The identity holds 16-bit ids, so the casts keep only the low 16 bits of what is passed in.
    return std::make_shared<D4XDevice>(D4XDeviceIdentity{.InstanceId = 7,
                                                         .HardwareVendorId = static_cast<std::uint16_t>(vendorId),
                                                         .HardwareProductId = static_cast<std::uint16_t>(productId),
                                                         .Views = {}},
                                       nullptr);
}

// What one call of IsSupportedDevice gave: its result and its two outputs. The pointers own
// nothing; after a hit they point into the catalogue, after a miss they must be null.
struct Lookup {
    bool found = false;
    const DeviceConfig* config = nullptr;
    const ModeConfig* mode = nullptr;
};

// Outputs that held something before must come back cleared on a miss.
const DeviceConfig& staleModel() {
    // Static, so the pointers lookUp takes to it and to its mode stay valid for the whole run. It
    // needs its one empty mode because lookUp takes Modes.front().
    static const DeviceConfig model = [] {
        DeviceConfig config;
        config.Modes.emplace_back();
        return config;
    }();
    return model;
}

// The Part's models in its order; a model added later may stand anywhere.
constexpr std::array<std::string_view, 9> partOrder = {
    "RowanPro", "CedarPro", "BirchProAir", "RowanLite", "Unsupported", "Maple", "Birch", "RowanLitePlus", "BirchPro"};

// Names a mode in failure messages by its zero-based place among its model's rows, such as
// "RowanPro mode 9".
std::string describe(const ModelRow& model, std::size_t mode) {
    return std::string(model.ProductType) + " mode " + std::to_string(mode);
}

// Pads to four upper-case digits, so 0x45E reads 0x045E.
std::string hex(std::int32_t id) { return fmt::format("0x{:04X}", id); }

// Starts both outputs at the stale model, so a miss that left them untouched would show as a
// non-null pointer. With null at the start that mistake would go unseen.
Lookup lookUp(std::int32_t vendorId, std::int32_t productId) {
    Lookup lookup{.config = &staleModel(), .mode = &staleModel().Modes.front()};
    // The device lives only until the end of this statement, so the outputs must not depend on it.
    lookup.found = Configuration::IsSupportedDevice(*deviceWithIds(vendorId, productId), lookup.config, lookup.mode);
    return lookup;
}

// Each model row makes one entry, in the rows' order, with the modes of its rows or, for the
// built-in list's model, one per listed product id. The first match wins, so the Part's
// models keep its order, and only its built-in list's model is unsupported.
TEST(Configuration, ModelsInTheirOrderWithTheirModes) {
    const auto& configs = Configuration::DeviceConfigs();
    const auto rows = CatalogueRows::Models();
    // Stops the test here on a mismatch, because the loop uses one index for both lists and could
    // run past the shorter one.
    ASSERT_EQ(configs.size(), rows.size());
    std::vector<std::string> partModels;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const DeviceConfig& config = configs[i];
        const ModelRow& row = rows[i];
        SCOPED_TRACE(std::string(row.ProductType));
        EXPECT_EQ(config.ProductType, row.ProductType);
        EXPECT_EQ(config.DeviceName, row.DeviceName);
        EXPECT_EQ(config.NoBattery, row.NoBattery);
        EXPECT_EQ(config.Unsupported, row.Unsupported);
        // Ties the flag to the name both ways: the model called "Unsupported" has it set and no
        // other model may.
        EXPECT_EQ(config.Unsupported, config.ProductType == "Unsupported");
        EXPECT_EQ(config.MinimumVersion, row.MinimumVersion);
        EXPECT_EQ(config.CalibrationVersion, row.CalibrationVersion);
        // The target is null when the stored callable is of another type than Maker, so the
        // assertion must come before the dereference. Comparing Make then shows that the entry
        // kept its own row's factory.
        const auto* maker = config.Proxy.target<ProxyKind::Maker>();
        ASSERT_NE(maker, nullptr);
        EXPECT_EQ(*maker, row.Proxy.Make);
        EXPECT_EQ(config.Modes.size(),
                  row.Unsupported ? UnsupportedDeviceConfigLoader::LoadModes().size() : ModeRowsOf(row).size());
        for (const ModeConfig& mode : config.Modes) EXPECT_EQ(mode.Vid, makerVendorId);
        // Only models named in partOrder are collected. A new model between Maple and Birch is
        // skipped and the final comparison still holds, while a swapped, missing or doubled model
        // of the list breaks it.
        if (std::ranges::find(partOrder, config.ProductType) != partOrder.end()) {
            partModels.push_back(config.ProductType);
        }
    }
    EXPECT_EQ(partModels, std::vector<std::string>(partOrder.begin(), partOrder.end()));
}

// Each supported model's modes are its mode rows, in their order.
TEST(Configuration, ModesOfEveryModel) {
    for (const ModelRow& model : CatalogueRows::Models()) {
        // The unsupported model's modes come from the loader and not from mode rows, so there is
        // nothing to compare here.
        if (model.Unsupported) continue;
        const auto& modes = CatalogueModel(model.ProductType).Modes;
        const auto rows = ModeRowsOf(model);
        ASSERT_EQ(modes.size(), rows.size()) << model.ProductType;
        for (std::size_t i = 0; i < rows.size(); ++i) {
            const ModeConfig& mode = modes[i];
            const ModeRow& row = rows[i];
            SCOPED_TRACE(describe(model, i));
            EXPECT_EQ(mode.Pid, row.Pid);
            EXPECT_EQ(mode.XInputPid, row.XInputPid);
            EXPECT_EQ(mode.ConnectionType, row.Connection);
            EXPECT_EQ(mode.ThemeFolder, row.ThemeFolder);
            EXPECT_EQ(mode.CoverType, row.Cover);
            EXPECT_EQ(mode.DeviceName, row.DeviceName);
            EXPECT_EQ(mode.MinimumVersion, row.MinimumVersion);
            EXPECT_EQ(mode.CalibrationVersion, row.CalibrationVersion);
            // A row only names its set of tables; the mode must hold the contents that name
            // resolves to.
            const auto tables = MappingTables::Of(row.Mappings);
            EXPECT_EQ(mode.MappingList, tables.MappingList);
            EXPECT_EQ(mode.Mapping, tables.Mapping);
            EXPECT_EQ(mode.DefaultMapping, tables.DefaultMapping);
            // Supported modes must have a firmware callback, whereas those of the built-in list
            // must have none, as a later test checks.
            EXPECT_TRUE(mode.GetFirmware);
        }
    }
}

// An edition that also comes through a dongle has its wired mode first and its wireless
// one right after, with one theme and one XInput id, the wired mode on the controller
// package and the wireless one on its dongle package. Of the Part's models, RowanPro's and
// BirchPro's editions all come both ways, and the others' only wired.
TEST(Configuration, EachEditionHasOneModePerConnectionKind) {
    // Counts editions, not rows: 12 editions of RowanPro make 24 mode rows, and 2 of BirchPro make
    // 4.
    const std::map<std::string, std::size_t> editionsBothWays = {{"RowanPro", 12}, {"BirchPro", 2}};
    for (const ModelRow& model : CatalogueRows::Models()) {
        if (model.Unsupported) continue;
        const auto rows = ModeRowsOf(model);
        std::size_t wireless = 0;
        for (std::size_t i = 0; i < rows.size(); ++i) {
            if (rows[i].Connection != ConnectionType::Wireless) continue;
            ++wireless;
            SCOPED_TRACE(describe(model, i));
            // A wireless row in first place has no wired partner, and i - 1 would wrap around to a
            // huge index.
            ASSERT_GT(i, 0U);
            const ModeRow& wired = rows[i - 1];
            EXPECT_EQ(wired.Connection, ConnectionType::Wired);
            EXPECT_EQ(wired.ThemeFolder, rows[i].ThemeFolder);
            EXPECT_EQ(wired.XInputPid, rows[i].XInputPid);
            // The wireless row's package must exist among the model's packages and point back,
            // through ControllerKey, to the package of the wired row before it.
            const PackageRow* dongle = PackageRowOf(model, rows[i].Package);
            ASSERT_NE(dongle, nullptr);
            EXPECT_EQ(dongle->ControllerKey, wired.Package);
        }
        // A model outside partOrder must still pair its rows as above, but no number of editions
        // is fixed for it.
        if (std::ranges::find(partOrder, model.ProductType) == partOrder.end()) continue;
        const auto both = editionsBothWays.find(std::string(model.ProductType));
        // A model missing from the map is expected to have no wireless row at all.
        const std::size_t editions = both == editionsBothWays.end() ? 0 : both->second;
        EXPECT_EQ(wireless, editions) << model.ProductType;
        // Each wireless row has a wired one before it, so a total of twice the editions leaves no
        // room for an edition that is only wired.
        if (editions != 0) {
            EXPECT_EQ(rows.size(), 2 * editions) << model.ProductType;
        }
    }
}

// A mode row with another's product id would never be matched.
TEST(Configuration, EveryModeHasAProductIdOfItsOwn) {
    std::map<std::int32_t, std::string> owners;
    for (const ModelRow& model : CatalogueRows::Models()) {
        const auto rows = ModeRowsOf(model);
        for (std::size_t i = 0; i < rows.size(); ++i) {
            // A failed emplace leaves the first entry in place and returns it, so the message can
            // name both modes that claim the id.
            const auto [owner, fresh] = owners.emplace(rows[i].Pid, describe(model, i));
            EXPECT_TRUE(fresh) << "product id " << hex(rows[i].Pid) << " of " << describe(model, i)
                               << " is also that of " << owner->second;
        }
    }
}

// No model shows another's XInput id, nor any mode's product id; within the Part's models
// modes share one exactly as the Part says (the same letter, the same id).
TEST(Configuration, XInputIdsAreSharedAsTheCatalogueSays) {
    // One letter per mode, in row order. Letters have meaning only within their own model:
    // RowanPro's modes 0 and 1 share an id, mode 2 has another, and mode 10 is back to that of
    // mode 0. The A of Maple says nothing about the A of Birch.
    const std::map<std::string, std::string> sharers = {
        {"RowanPro", "AABBCCDDEEAAAAAAAAAAAAAA"},
        {"CedarPro", "A"},
        {"BirchProAir", "AAA"},
        {"RowanLite", "AAAAAAAAAAAA"},
        {"Maple", "AB"},
        {"Birch", "AAAAAAAA"},
        {"RowanLitePlus", "A"},
        {"BirchPro", "AAAA"},
    };
    std::set<std::int32_t> productIds;
    // Gathered from all models before the loop, since an XInput id may clash with a product id of
    // a model that comes later.
    for (const ModeRow& row : CatalogueRows::Modes()) productIds.insert(row.Pid);
    std::map<std::int32_t, std::string_view> shownBy;
    for (const ModelRow& model : CatalogueRows::Models()) {
        const auto rows = ModeRowsOf(model);
        for (std::size_t i = 0; i < rows.size(); ++i) {
            const std::int32_t xinput = rows[i].XInputPid;
            // The first model to show an id becomes its owner. Further modes of the same model
            // find their own name there and pass; another model finds a foreign name and fails.
            const auto [shower, fresh] = shownBy.emplace(xinput, model.ProductType);
            EXPECT_EQ(shower->second, model.ProductType)
                << "XInput id " << hex(xinput) << " of " << describe(model, i) << " is also " << shower->second << "'s";
            EXPECT_FALSE(productIds.contains(xinput))
                << "XInput id " << hex(xinput) << " of " << describe(model, i) << " is a product id";
        }
        const auto letters = sharers.find(std::string(model.ProductType));
        if (letters == sharers.end()) continue;
        ASSERT_EQ(rows.size(), letters->second.size()) << model.ProductType;
        for (std::size_t i = 0; i < rows.size(); ++i) {
            for (std::size_t j = 0; j < i; ++j) {
                // Comparing the two truths checks both directions: equal letters need equal ids,
                // and different letters need different ones. With j below i each pair is looked at
                // once.
                EXPECT_EQ(rows[i].XInputPid == rows[j].XInputPid, letters->second[i] == letters->second[j])
                    << describe(model, i) << " and " << describe(model, j);
            }
        }
    }
}

// Listed ids are only collected in the loop and checked after it, when the supported set is
// complete, so the result does not depend on where the unsupported model stands.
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
            // The product id must be new to the set, which also holds the XInput ids of earlier
            // modes. The XInput id is inserted without a check, because modes may share one.
            EXPECT_TRUE(supported.insert(mode.Pid).second) << "product id " << mode.Pid << " twice";
            supported.insert(mode.XInputPid);
        }
    }
    for (const auto pid : listed) EXPECT_FALSE(supported.contains(pid)) << "listed product id " << pid;
}

TEST(Configuration, DeviceOfNoModeIsNotSupported) {
    // Three kinds of miss: the maker's vendor id with a product id of no mode, another vendor id,
    // and zeros for both.
    for (const auto& [vendorId, productId] :
         std::vector<std::pair<std::int32_t, std::int32_t>>{{makerVendorId, 0x1000}, {0x045E, 0x1101}, {0, 0}}) {
        const auto lookup = lookUp(vendorId, productId);
        EXPECT_FALSE(lookup.found);
        EXPECT_EQ(lookup.config, nullptr);
        EXPECT_EQ(lookup.mode, nullptr);
        // Starts at a real mode, so that the null expected below proves the call cleared it.
        const ModeConfig* mode = &CatalogueModel("Birch").Modes.front();
        EXPECT_FALSE(Configuration::TryGetUnsupportedDevice(vendorId, productId, mode));
        EXPECT_EQ(mode, nullptr);
    }
}

// The id belongs to index 9 of RowanPro. Its 24 rows go in pairs of wired then wireless, so this
// is the wireless mode of the fifth edition.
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

// Both ways of asking must agree: IsSupportedDevice also returns true for a listed controller,
// with the unsupported model as its config, and TryGetUnsupportedDevice must give the very same
// mode object.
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

// The built-in list has one product id under two names. The id is taken from the HazelPro entry,
// yet both lookups must answer with CedarPro, the entry that comes first.
TEST(Configuration, IdListedTwiceIsTheFirstEntrys) {
    const DeviceConfig& unsupported = CatalogueModel("Unsupported");
    // Stays 0 if no listed mode has the name, and the lookup below then asks for product id 0.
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
    // Declared before the simulator, so it outlives it.
    Dravin::Testing::ManualTimeScope time;
    Dravin::Simulator::Controllers::Simulator simulator(Dravin::Simulator::Controllers::Delivery::Pump);
    for (const auto& model : Dravin::Simulator::Controllers::ControllerModels()) {
        auto controller = simulator.AddController(model);
        simulator.Plug(controller);
        const DeviceConfig* config = nullptr;
        const ModeConfig* mode = nullptr;
        // Asserted, because the lines below dereference config. The mode must be the model's
        // first: a simulated controller shows that mode's product id unless told otherwise.
        ASSERT_TRUE(Configuration::IsSupportedDevice(*controller->Device(), config, mode)) << model.Name;
        EXPECT_EQ(config->ProductType, model.Name);
        EXPECT_EQ(mode, &config->Modes.front()) << model.Name;
    }
}

// A simulated controller is the model's choice: the simulator's table lists it, or the
// model says it is not simulated.
TEST(Configuration, EveryModelIsSimulatedOrSaysItIsNot) {
    // Covers the direction from model to simulator. A simulated controller whose name is no
    // model's is caught by the test above.
    const auto simulated = Dravin::Simulator::Controllers::ControllerModels();
    for (const ModelRow& model : CatalogueRows::Models()) {
        const bool listed = std::ranges::any_of(simulated, [&](const auto& c) { return c.Name == model.ProductType; });
        if (model.Simulated) {
            EXPECT_TRUE(listed) << "the simulator's table has no " << model.ProductType
                                << ", and its model row does not say it is not simulated";
        } else {
            EXPECT_FALSE(listed) << model.ProductType << " is said not to be simulated, but the simulator has it";
        }
    }
}

// Calls each entry's factory with a plugged controller and checks that no two models make the same
// proxy class. The proxy must also refer to the catalogue's own config and mode, hence the
// comparison of addresses.
TEST(Configuration, EachModelMakesItsOwnProxy) {
    Dravin::Testing::CatalogueRig rig;
    std::map<std::type_index, std::string> makers;
    for (const DeviceConfig& config : Configuration::DeviceConfigs()) {
        // Taking the last mode requires that the model has at least one.
        const ModeConfig& mode = config.Modes.back();
        const auto proxy = config.Proxy(rig.Controller(config, mode), config, mode, IdleDevicePorts::Ports());
        ASSERT_NE(proxy, nullptr) << config.ProductType;
        // Applied to a reference to the base class, typeid gives the class of the object actually
        // made, and type_index makes that usable as a map key.
        const DeviceProxy& made = *proxy;
        const auto [maker, fresh] = makers.emplace(typeid(made), config.ProductType);
        EXPECT_TRUE(fresh) << config.ProductType << " makes the proxy of " << maker->second;
        EXPECT_EQ(&proxy->Config(), &config);
        EXPECT_EQ(&proxy->ModeConfig(), &mode);
        if (config.Unsupported) {
            EXPECT_EQ(typeid(made), typeid(Dravin::Devices::Unsupported::ProxyUnsupported));
        }
    }
}

}  // namespace catalogue_lookup_tests
