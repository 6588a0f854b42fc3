#include "Simulator/Controllers/FirmwareLink.h"

#include "Checksums/Crc.h"
#include "Checksums/FirmwareKey.h"
#include "Package/PackageFormat.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <set>
#include <string_view>

namespace Dravin::Simulator::Controllers {

namespace {

constexpr std::uint8_t firmwareLinkAnswer = 0xF1;
// The sample package tool starts each made-up application with it, then four version digits.
constexpr std::string_view firmwareVersionMarker = "FWVERSION=";
constexpr std::size_t firmwareVersionDigits = 4;

enum class FirmwareLinkLayout { Triple, Single };

// A package a mode is updated with: the PID text the sample package tool derives its key from,
// and its layout.
struct ModePackage {
    std::string_view Pid;
    FirmwareLinkLayout Layout;
};

// By product id, as the catalogue's mode rows (Core/Devices/CatalogueRows.cpp) update each mode. A model
// with a dongle pairs each wired id (odd) with its id through the dongle (even), which is
// updated with the dongle's package.
struct FirmwareLinkModel {
    std::uint16_t FirstProductId;
    std::uint16_t LastProductId;
    ModePackage Wired;
    std::optional<ModePackage> Dongle;
};

constexpr ModePackage rowanProController{"WB_PQ4203_DV", FirmwareLinkLayout::Triple};
constexpr ModePackage rowanProDongle{"WB_PQ4203_DG", FirmwareLinkLayout::Single};
// The Nocturne and Cindervale editions.
constexpr ModePackage rowanProUController{"WB_PQ4203_U_DV", FirmwareLinkLayout::Triple};
constexpr ModePackage rowanProUDongle{"WB_PQ4203_U_DG", FirmwareLinkLayout::Single};

// Birch and the unsupported controllers have no package: ids outside the table.
constexpr std::array firmwareLinkModels{
    FirmwareLinkModel{0x1101, 0x1104, rowanProController, rowanProDongle},
    FirmwareLinkModel{0x1105, 0x1106, rowanProUController, rowanProUDongle},
    FirmwareLinkModel{0x1107, 0x1108, rowanProController, rowanProDongle},
    FirmwareLinkModel{0x1109, 0x110A, rowanProUController, rowanProUDongle},
    FirmwareLinkModel{0x110B, 0x1118, rowanProController, rowanProDongle},
    FirmwareLinkModel{0x1201, 0x1201, {"CEDAR_PRO", FirmwareLinkLayout::Triple}, std::nullopt},
    FirmwareLinkModel{0x1301, 0x1303, {"WB_BIRCHPRO_AIR", FirmwareLinkLayout::Triple}, std::nullopt},
    // RowanLite and Rowan Mag, then the older Rowan.
    FirmwareLinkModel{0x1401, 0x140B, {"WB_PQ4201", FirmwareLinkLayout::Single}, std::nullopt},
    FirmwareLinkModel{0x140C, 0x140C, {"WB_PQ4200", FirmwareLinkLayout::Triple}, std::nullopt},
    FirmwareLinkModel{0x1601, 0x1601, {"WB_Maple_1000hz", FirmwareLinkLayout::Single}, std::nullopt},
    FirmwareLinkModel{0x1602, 0x1602, {"WB_MAPLE_SURGE", FirmwareLinkLayout::Single}, std::nullopt},
    FirmwareLinkModel{0x1801, 0x1801, {"ROWANLITE_PLUS", FirmwareLinkLayout::Single}, std::nullopt},
    FirmwareLinkModel{0x1901,
                      0x1904,
                      {"KR_BIRCH_PRO_DV", FirmwareLinkLayout::Triple},
                      ModePackage{"KR_BIRCH_PRO_DG", FirmwareLinkLayout::Single}},
};

// What a mode is updated with.
struct ModeUpdate {
    ModePackage Package;
    bool ThroughDongle = false;
};

std::optional<ModeUpdate> modeUpdateOf(std::uint16_t productId) {
    for (const auto& model : firmwareLinkModels) {
        if (productId < model.FirstProductId || productId > model.LastProductId) continue;
        if (model.Dongle && productId % 2 == 0) return ModeUpdate{*model.Dongle, true};
        return ModeUpdate{model.Wired, false};
    }
    return std::nullopt;
}

std::uint16_t keyOf(const ModePackage& package) {
    return Quorbel::Checksums::deriveFirmwareKey(Quorbel::Checksums::keyMaterialFromText(package.Pid));
}

// A key no package of the table carries, nor key 0, so that a model without a package takes none.
std::uint16_t keyOfNoPackage() {
    static const std::uint16_t key = [] {
        std::set<std::uint16_t> carried{0};
        for (const auto& model : firmwareLinkModels) {
            carried.insert(keyOf(model.Wired));
            if (model.Dongle) carried.insert(keyOf(*model.Dongle));
        }
        std::uint16_t free = 1;
        while (carried.contains(free)) ++free;
        return free;
    }();
    return key;
}

}  // namespace

// Runs the boot code's jobs on the controller's scheduler while the link lives; a job keeps
// the link alive while it runs.
class FirmwareLink::GuardedScheduler final : public BootCode::Scheduler {
public:
    GuardedScheduler(BootCode::Scheduler& inner, std::weak_ptr<FirmwareLink> link)
        : inner_(inner), link_(std::move(link)) {}

    void post(std::chrono::milliseconds delay, std::function<void()> job) override {
        inner_.post(delay, guarded(std::move(job)));
    }
    std::chrono::nanoseconds deviceTime() const override { return inner_.deviceTime(); }
    void postAt(std::chrono::nanoseconds due, std::function<void()> job) override {
        inner_.postAt(due, guarded(std::move(job)));
    }

private:
    std::function<void()> guarded(std::function<void()> job) const {
        return [link = link_, job = std::move(job)] {
            if (const auto alive = link.lock()) job();
        };
    }

    BootCode::Scheduler& inner_;
    std::weak_ptr<FirmwareLink> link_;
};

std::shared_ptr<FirmwareLink> FirmwareLink::Create(BootCode::BootCodeConfig config, BootCode::Scheduler& scheduler,
                                                   ToHost toHost, BootCode::BootCode::RestartNotice restarted) {
    std::shared_ptr<FirmwareLink> link(new FirmwareLink());
    link->scheduler_ = std::make_unique<GuardedScheduler>(scheduler, link);
    link->flashSize_ = config.flashSize;
    link->bootCode_ = std::make_unique<BootCode::BootCode>(
        std::move(config), *link->scheduler_, [toHost = std::move(toHost)](std::span<const std::uint8_t> frame) {
            std::vector<std::uint8_t> message{firmwareLinkAnswer, 0x00, 0x00, 0x00};
            message.insert(message.end(), frame.begin(), frame.end());
            toHost(std::move(message));
        });
    link->bootCode_->setRestartNotice(std::move(restarted));
    return link;
}

void FirmwareLink::Receive(std::span<const std::uint8_t> message) { bootCode_->receiveGipMessage(message); }

std::uint32_t FirmwareLink::FlashCrc() const {
    return Quorbel::Checksums::qbCrc32(bootCode_->readFlash(0, flashSize_));
}

std::optional<std::string> FirmwareLink::FlashedVersion() const {
    const auto flash = bootCode_->readFlash(0, flashSize_);
    const auto found =
        std::search(flash.begin(), flash.end(), firmwareVersionMarker.begin(), firmwareVersionMarker.end());
    const auto digitsAt = static_cast<std::size_t>(found - flash.begin()) + firmwareVersionMarker.size();
    if (found == flash.end() || digitsAt + firmwareVersionDigits > flash.size()) return std::nullopt;
    std::string digits(flash.begin() + static_cast<std::ptrdiff_t>(digitsAt),
                       flash.begin() + static_cast<std::ptrdiff_t>(digitsAt + firmwareVersionDigits));
    if (!std::all_of(digits.begin(), digits.end(),
                     [](char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; })) {
        return std::nullopt;
    }
    return digits;
}

BootCode::BootCodeConfig FirmwareLinkConfigFor(std::uint16_t productId, bool keyless) {
    namespace HeadKind = Quorbel::Package::PackageFormat::HeadKind;
    const auto update = modeUpdateOf(productId);
    BootCode::BootCodeConfig config;
    config.threadedDelivery = true;
    config.resetDowntime = std::nullopt;
    config.acceptedKeys = FirmwareKeysFor(productId, keyless);
    // Directory mode 1 puts the slot image into the second head; an empty flash has no base
    // image, so a single-layout upgrade resets the controller half-way.
    config.layout.directoryMode = 1;
    const bool triple = update && update->Package.Layout == FirmwareLinkLayout::Triple;
    for (auto& entry : config.layout.directory) entry.kind = triple ? HeadKind::Triple : HeadKind::Plain;
    return config;
}

std::vector<std::uint16_t> FirmwareKeysFor(std::uint16_t productId, bool keyless) {
    if (keyless) return {0};
    const auto update = modeUpdateOf(productId);
    return {update ? keyOf(update->Package) : keyOfNoPackage()};
}

bool UpdatesDongle(std::uint16_t productId) {
    const auto update = modeUpdateOf(productId);
    return update && update->ThroughDongle;
}

}  // namespace Dravin::Simulator::Controllers
