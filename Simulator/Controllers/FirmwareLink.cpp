#include "Simulator/Controllers/FirmwareLink.h"

#include "Package/PackageFormat.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <string_view>

namespace Dravin::Simulator::Controllers {

namespace {

constexpr std::uint8_t firmwareLinkAnswer = 0xF1;
// The sample package tool starts each made-up application with it, then four version digits.
constexpr std::string_view firmwareVersionMarker = "FWVERSION=";
constexpr std::size_t firmwareVersionDigits = 4;

enum class FirmwareLinkLayout { Triple, Single };

// By product id: the layout of the package each mode is updated with. The RowanPro editions
// pair a wired id (odd) with the id through the dongle (even, the single-layout package).
struct FirmwareLinkModels {
    std::uint16_t FirstProductId;
    std::uint16_t LastProductId;
    FirmwareLinkLayout Wired;
    FirmwareLinkLayout Wireless;
};

constexpr std::array firmwareLinkModels{
    FirmwareLinkModels{0x1101, 0x1118, FirmwareLinkLayout::Triple, FirmwareLinkLayout::Single},  // RowanPro
    FirmwareLinkModels{0x1201, 0x1201, FirmwareLinkLayout::Triple, FirmwareLinkLayout::Triple},  // CedarPro
    FirmwareLinkModels{0x1301, 0x1301, FirmwareLinkLayout::Triple, FirmwareLinkLayout::Triple},  // BirchProAir
    FirmwareLinkModels{0x1901, 0x1901, FirmwareLinkLayout::Triple, FirmwareLinkLayout::Triple},  // BirchPro
};

FirmwareLinkLayout firmwareLinkLayoutOf(std::uint16_t productId) {
    for (const auto& models : firmwareLinkModels) {
        if (productId < models.FirstProductId || productId > models.LastProductId) continue;
        return productId % 2 == 1 ? models.Wired : models.Wireless;
    }
    return FirmwareLinkLayout::Single;
}

}  // namespace

// Runs the boot code's jobs on the controller's scheduler while the link lives; a job keeps
// the link alive while it runs.
class FirmwareLink::GuardedScheduler final : public BootCode::Scheduler {
public:
    GuardedScheduler(BootCode::Scheduler& inner, std::weak_ptr<FirmwareLink> link) : inner_(inner), link_(std::move(link)) {}

    void post(std::chrono::milliseconds delay, std::function<void()> job) override { inner_.post(delay, guarded(std::move(job))); }
    std::chrono::nanoseconds deviceTime() const override { return inner_.deviceTime(); }
    void postAt(std::chrono::nanoseconds due, std::function<void()> job) override { inner_.postAt(due, guarded(std::move(job))); }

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

std::optional<std::string> FirmwareLink::FlashedVersion() const {
    const auto flash = bootCode_->readFlash(0, flashSize_);
    const auto found = std::search(flash.begin(), flash.end(), firmwareVersionMarker.begin(), firmwareVersionMarker.end());
    const auto digitsAt = static_cast<std::size_t>(found - flash.begin()) + firmwareVersionMarker.size();
    if (found == flash.end() || digitsAt + firmwareVersionDigits > flash.size()) return std::nullopt;
    std::string digits(flash.begin() + static_cast<std::ptrdiff_t>(digitsAt),
                       flash.begin() + static_cast<std::ptrdiff_t>(digitsAt + firmwareVersionDigits));
    if (!std::all_of(digits.begin(), digits.end(), [](char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; })) {
        return std::nullopt;
    }
    return digits;
}

BootCode::BootCodeConfig FirmwareLinkConfigFor(std::uint16_t productId) {
    namespace HeadKind = Quorbel::Package::PackageFormat::HeadKind;
    BootCode::BootCodeConfig config;
    config.threadedDelivery = true;
    config.resetDowntime = std::nullopt;
    // Directory mode 1 puts the slot image into the second head; an empty flash has no base
    // image, so a single-layout upgrade resets the controller half-way.
    config.layout.directoryMode = 1;
    const auto kind = firmwareLinkLayoutOf(productId) == FirmwareLinkLayout::Triple ? HeadKind::Triple : HeadKind::Plain;
    for (auto& entry : config.layout.directory) entry.kind = kind;
    return config;
}

}  // namespace Dravin::Simulator::Controllers
