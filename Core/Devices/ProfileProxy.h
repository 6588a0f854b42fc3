#pragma once

#include "Core/Devices/ModelProxy.h"
#include "Core/Devices/ProfileSlotKind.h"
#include "Core/Devices/SettingSlotKind.h"
#include "Core/Profile/ProfileCacheService.h"
#include "Core/Profile/ProfileNumber.h"
#include "Core/Profile/ProfilePacketInfo.h"
#include "Core/Profile/Templates/Spruce/Commander.h"

#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace Dravin::Devices {

// A controller that keeps five game profiles and a light profile in slots, reads them at
// start, announces its own changes to them (0x0F) and has them re-read, and takes saves as
// the changed byte range. Every model's proxy is one: the model gives its Template (its
// profile template, report parsers, start-up reads, light handling and the few lines it
// logs its own way); the rest is shared.
//
// Every message from the controller is handled as it comes; a handler that waits for the
// page lets the next one start, and acknowledges its message to the command queue only
// once its page notices are done. The lists, counters and flags are guarded by the
// proxy's lock, never held across a wait.
class ProfileProxy : public ModelProxy {
public:
    using ProfileNumber = Profile::Templates::Spruce::ProfileNumber;
    using ImageList = std::vector<std::shared_ptr<Profile::Templates::IDeviceProfile>>;

    // The Debug line of a current-profile answer: "ReadCurrentProfileAck: {new} => {new}"
    // (Answer), or "Current profile index: " with the new index or the one held before.
    enum class CurrentProfileLog { Answer, NewIndex, HeldIndex };

    // The lines a model logs its own way.
    struct LogTexts {
        // Starts the start-up and dispose lines: "<Name> proxy initialization".
        std::string Name;
        CurrentProfileLog CurrentProfile = CurrentProfileLog::Answer;
        // A save's changed range is logged at Debug before it is written.
        bool SaveWrite = false;
    };

    // What a model is to its proxy.
    struct Template {
        LogTexts Logs;
        // The model's profile template.
        std::unique_ptr<const Profile::Templates::Spruce::Commander> Commander;
        // Slots 1 to 5.
        std::unique_ptr<const ProfileSlotKind> Basic;
        // Slot 32.
        std::unique_ptr<const ProfileSlotKind> Light;
        // Where the light image lies in the controller's slot 32; it is cached from 0.
        std::int32_t LightOffset = 0;
        // A setting the controller keeps alone in one slot, which then is read, shown and
        // saved as the setting. Null: none.
        std::unique_ptr<const SettingSlotKind> Setting = nullptr;
        // The parser of the 60-byte input reports.
        std::unique_ptr<InputReportParser> StateParser;
        // The old-firmware rule: with this parser of the 32-byte reports of old firmware, a
        // controller older than the catalogue's minimum version (the mode's, else the
        // model's) is read no further and its 32-byte reports are its input. Null: no rule.
        std::unique_ptr<InputReportParser> OldFirmwareParser = nullptr;
        // The profile reads between the versions and the current profile, in order.
        std::vector<ProfileNumber> StartupProfiles{ProfileNumber::Profile1,     ProfileNumber::Profile2,
                                                   ProfileNumber::Profile3,     ProfileNumber::Profile4,
                                                   ProfileNumber::ProfileShift, ProfileNumber::ProfileLight};
        // A 1-byte 0xF2 at once among the start-up reads.
        bool StartupHeartbeat = false;
        // The light is kept on the controller unread: a change announced there is read back
        // at the controller's offsets and dropped.
        bool DropsLightChanges = false;
        // "setLightStatus" sends the page's light animation status (0x0D) at once.
        bool TakesLightStatus = false;
        // The end of an update from the mode's package tells the page whether the controller
        // needs calibrating: whether its firmware was older than the calibration version
        // (the mode's, else the model's) when the update started.
        bool TellsNeedToCalibrate = false;
    };

    // How long an old controller's start waits before the page hears it has loaded.
    static constexpr std::chrono::milliseconds OldFirmwareStartDelay{500};

    // The template's name and parsers go to the model proxy.
    ProfileProxy(std::shared_ptr<Platform::Accessory::D4XDevice> device, const Models::DeviceConfig& config,
                 const Models::ModeConfig& mode, const ProxyPorts& ports, Template profileTemplate);

    // Listens to the controller first, then queues the start-up reads.
    void Initialization() override;
    // Versions, the start-up profiles, then the current profile; or the old-firmware start.
    void LoadAllProfiles() override;
    void SwitchProfile(Object payload) override;
    void SaveProfile(Object payload) override;
    void Vibrate(Object payload) override;
    void Identify() override;
    void Calibrate(Object payload) override;
    // 0D, 1 while the page plays the animation else 0, the frame's low byte, at once; for
    // the models that take it.
    void setLightStatus(Object payload) override;
    void BackToLastProfile() override;
    // The mode's package: the page hears of the start, the update runs without anyone
    // waiting for it, and the page hears of its end.
    void RequestToUpdate() override;
    // The same with a package the user picks (".ufw"); a cancelled pick sends nothing.
    void RequestSelectFileToUpdate() override;

    void LoadProfile(ProfileNumber profile);
    void LoadFirmwareVersions();
    void ReadCurrentProfile();

    // The characters of `bytes` without their leading '0's, joined by '.' ("0105" gives
    // "1.0.5"); bytes that are no UTF-8 count as one U+FFFD character each.
    static std::string FormatVersion(std::span<const std::uint8_t> bytes);

    // The byte images kept of the slots read, a copy.
    ImageList DeviceProfiles() const;
    // The last profile selected by the page or found at start, the shift profile aside.
    std::int32_t LastProfileNumber() const;

private:
    using Packet = Profile::Templates::Spruce::ProfilePacketInfo;

    void OnDeviceMessage(const std::vector<std::uint8_t>& data) override;
    // The template's start-up profile reads.
    void LoadStartupProfiles();

    // The page's payloads of a load ({deviceId, profiles, state}) and of "updateDeviceProperties"
    // ({deviceId, config: {dfuPackageInfo}, state}), the latter with the mode's package and the
    // state as they are now.
    static nlohmann::ordered_json LoadedPayload(const std::string& deviceId, const ProfileList& profiles,
                                                const DeviceState& state);
    nlohmann::ordered_json PropertiesPayload() const;

    // The handlers of the answers the proxy tells apart. Every answer they handle
    // acknowledges the head of the queue once handled, a chunk the cache refuses included:
    // asked again, the controller would send the same. A change notice never does.
    void DealReadProfileAck(const Packet& packet);
    Task DealReadCurrentProfileAck(Packet packet);
    void DealProfileChangeNotification(const Packet& packet);
    Task DealProfileChangeReadProfileAck(Packet packet);

    const Profile::Templates::Spruce::Commander& Commander() const { return *template_.Commander; }

    // Handles one message, then hands it to the queue as an answer when it counts as one.
    // It holds the proxy until then; the member coroutines below run inside it.
    static Task handleMessage(std::shared_ptr<ProfileProxy> self, std::vector<std::uint8_t> data);
    // Whether the handled message answers the head of the queue.
    Architecture::Async::Task<bool> dealMessage(const std::vector<std::uint8_t>& data);
    Task dealReadFirmwareVersionAck(std::vector<std::uint8_t> data);

    // The old-firmware rule: true, with the page told, when the controller is too old to
    // be read.
    bool startsOnOldFirmware();
    static Task oldFirmwareStart(std::shared_ptr<ProfileProxy> self);
    // The mode's minimum version, else the model's; empty for none.
    std::string minimumVersion() const;
    // Whether the controller's firmware is older than the mode's calibration version, or
    // the model's when the mode has none; never without a version.
    bool IsNeedToCalibrate() const;
    // What the end of an update from the mode's package tells the page as "needToCalibrate",
    // taken before the update starts; nothing for the models that never tell.
    std::optional<bool> needToCalibrateAfterUpdate() const;
    std::string currentProfileLine(std::int32_t heldIndex, std::int32_t currentIndex) const;
    // Whether a change the controller announces in `slot` is read back at the controller's
    // own offsets and dropped.
    bool dropsChangesOf(ProfileNumber slot) const;

    static Task switchTo(std::shared_ptr<ProfileProxy> self, std::string profileIndex);
    static Task backToLast(std::shared_ptr<ProfileProxy> self);

    // The kind of a slot the model has (1 to 5, 32), else null.
    const ProfileSlotKind* kindOf(ProfileNumber slot) const;
    // The template's setting when it lies in `slot`, else null.
    const SettingSlotKind* settingIn(ProfileNumber slot) const;
    // Takes the answer to the read of the template's setting as the setting's profile, and
    // true; false for any other answer.
    bool takeSetting(const Packet& packet);
    // Where the slot's cached image starts in the controller's slot.
    std::int32_t controllerOffsetOf(ProfileNumber slot) const;
    // The slot's entries put in place of those of the same slot, or appended.
    void keep(ProfileNumber slot, const SlotEntries& entries);
    void queue(const std::vector<std::vector<std::uint8_t>>& packets);
    void sendNow(std::uint8_t messageType, std::span<const std::uint8_t> bytes);

    const Template template_;
    Profile::ProfileCacheService profileCache_;

    // Guarded by the proxy's lock.
    ImageList deviceProfiles_;
    std::int32_t lastProfileNumber_ = 1;
    // The end of the range each slot's last change notice announced.
    std::map<std::int32_t, std::int32_t> lastIndexOfProfileRefresh_;
    bool isRefreshProfileIndex_ = false;
};

}  // namespace Dravin::Devices
