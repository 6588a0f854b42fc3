/*
 * Turns page requests into command packets and the controller's answers into profiles for the
 * page. Start-up asks for firmware versions, profiles and the current profile, in that order; the
 * last answer ends loading and announces the profiles. Profile answers are gathered in
 * profileCache_, and a completed slot becomes an image and a page model, kept under the state
 * lock. A save is compared with that cache and writes only the change. The template supplies the
 * commander, slot kinds and offsets. The queue hears of an answer only once its handling has
 * succeeded.
 */
#include "Core/Devices/ProfileProxy.h"

#include "Core/Architecture/Basic/AsciiText.h"
#include "Core/Architecture/Basic/BitConverter.h"
#include "Core/Architecture/Basic/Exceptions.h"
#include "Core/Architecture/Basic/JsonMapper.h"
#include "Core/Architecture/Basic/JsonPayload.h"
#include "Core/Architecture/Basic/Utf8.h"
#include "Core/Architecture/Logger/Log.h"
#include "Core/Architecture/Logger/LogHelper.h"
#include "Core/Architecture/Logger/PageLog.h"
#include "Core/Architecture/Logger/RepeatedLines.h"
#include "Core/Architecture/Logger/UntrustedText.h"
#include "Core/Devices/CalibrationRequest.h"
#include "Core/Devices/FirmwareUpdateJob.h"
#include "Core/Devices/LightState.h"
#include "Core/Devices/LoggedWork.h"
#include "Core/Devices/SwitchProfileRequest.h"
#include "Core/Devices/VersionCheck.h"
#include "Core/Devices/VibrationRequest.h"
#include "Core/Environment/Utils.h"
#include "Core/Profile/DeviceMessage.h"
#include "Core/Profile/Models/ProfileModel.h"
#include "Core/Profile/Models/SampleProfileModel.h"
#include "Platform/Accessory/D4XDevice.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <exception>
#include <optional>
#include <string_view>
#include <utility>

namespace Dravin::Devices {

using Architecture::Basic::JsonMapper;
using Architecture::Basic::JsonPayload;
using Architecture::Logger::Log;
using Architecture::Logger::LogEventLevel;
using Architecture::Logger::LogHelper;
using Architecture::Logger::PageLog;
using Architecture::Logger::RepeatedLines;
using Architecture::Logger::UntrustedText;
using Profile::DeviceMessage;
using Profile::Templates::Spruce::CommandType;
using Profile::Templates::Spruce::MotorType;
using ProfileNumber = ProfileProxy::ProfileNumber;

namespace {

constexpr std::uint8_t profileProxyRumbleType = 9;
// The second byte of an Ack from a controller that is busy.
constexpr std::uint8_t profileProxyBusy = 1;
constexpr std::uint8_t profileProxyCalibrate = 0xFE;
constexpr std::size_t profileProxyVersionDigits = 4;
// A read carries a 16-bit offset, so a range the proxy cannot check against a profile's
// length ends within those offsets.
constexpr std::int32_t profileProxyControllerOffsets = 0x10000;

// The page's name of a profile slot: "Shift", "Light" or a decimal number.
std::optional<std::int32_t> profileProxySlotOf(std::string_view text) {
    if (text == "Shift") return static_cast<std::int32_t>(ProfileNumber::ProfileShift);
    if (text == "Light") return static_cast<std::int32_t>(ProfileNumber::ProfileLight);
    std::string_view digits = Architecture::Basic::AsciiText::TrimBlanks(text);
    // from_chars takes no plus sign, so one is removed first: "+3" gives 3.
    if (!digits.empty() && digits.front() == '+') digits.remove_prefix(1);
    std::int32_t number = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
    // The whole text has to be a number: "3x", a lone "+" and a value too large for 32 bits all
    // give no slot.
    if (digits.empty() || error != std::errc{} || end != digits.data() + digits.size()) return std::nullopt;
    return number;
}

// The bits are those the calibration status is read with: 0x01 and 0x02 for the sticks, 0x04 and
// 0x08 for the triggers, 0x10 for the sensor. So "triggers_sticks" is 0x03 and 0x0C together, and
// an unknown part selects nothing.
std::uint8_t profileProxyCalibrationMask(std::string_view part) {
    if (part == "triggers") return 0x0C;
    if (part == "sticks") return 0x03;
    if (part == "motion") return 0x10;
    if (part == "triggers_sticks") return 0x0F;
    return 0;
}

// A strength from 0 to 1 in hundredths, the fraction cut off (0.29 gives 28).
std::int32_t profileProxyPercent(double strength) {
    const double scaled = strength * 100;
    // Casting a double that does not fit the integer is undefined behaviour, so NaN and infinity
    // become 0 and the rest is clamped before the cast.
    if (!std::isfinite(scaled)) return 0;
    return static_cast<std::int32_t>(std::clamp(scaled, -1e6, 1e6));
}

template <typename Record>
Record profileProxyRequest(const Architecture::Event::Object& payload, std::string_view request) {
    auto record = JsonPayload::Read<Record>(payload);
    if (!record) {
        throw Architecture::Basic::ArgumentException(fmt::format("The request {} came without a payload", request),
                                                     "payload");
    }
    return *record;
}

nlohmann::ordered_json profileProxyProfileIndex(const std::string& deviceId, nlohmann::ordered_json index) {
    auto payload = nlohmann::ordered_json::object();
    payload["deviceId"] = deviceId;
    payload["profileIndex"] = std::move(index);
    return payload;
}

nlohmann::ordered_json profileProxyRefresh(const std::string& deviceId, ProfileNumber slot,
                                           const Profile::Models::IProfileModel& profile) {
    auto payload = nlohmann::ordered_json::object();
    payload["deviceId"] = deviceId;
    payload["profileId"] = ToString(slot);
    payload["profile"] = profile.ToJson();
    return payload;
}

// Replaces in place, so an entry keeps its position in the list; a new one goes to the end. Null
// entries are passed over. The callers hold the state lock, since the lists are shared.
template <typename List, typename Same>
void profileProxyReplaceOrAppend(List& list, typename List::value_type entry, Same same) {
    const auto found = std::ranges::find_if(list, [&](const auto& kept) { return kept && same(*kept); });
    if (found != list.end()) {
        *found = std::move(entry);
    } else {
        list.push_back(std::move(entry));
    }
}

}  // namespace

// Works only on what it is given, so a caller can pass a list and a state copied under one lock
// and build the payload after releasing it.
nlohmann::ordered_json ProfileProxy::LoadedPayload(const std::string& deviceId, const ProfileList& profiles,
                                                   const DeviceState& state) {
    auto list = nlohmann::ordered_json::array();
    for (const auto& profile : profiles) list.push_back(profile->ToJson());
    auto payload = nlohmann::ordered_json::object();
    payload["deviceId"] = deviceId;
    payload["profiles"] = std::move(list);
    payload["state"] = JsonMapper::ToJson(state);
    return payload;
}

// Reads the device state at the time of the call, so new versions have to be stored before the
// payload is built.
nlohmann::ordered_json ProfileProxy::PropertiesPayload() const {
    auto config = nlohmann::ordered_json::object();
    config["dfuPackageInfo"] = FirmwarePackageJson(ModeConfig());
    auto payload = nlohmann::ordered_json::object();
    payload["deviceId"] = DeviceId();
    payload["config"] = std::move(config);
    payload["state"] = JsonMapper::ToJson(GetDeviceState());
    return payload;
}

// The base is built first and takes both parsers out of profileTemplate; only then does the
// remainder move into template_, which therefore no longer owns them.
ProfileProxy::ProfileProxy(std::shared_ptr<Platform::Accessory::D4XDevice> device, const Models::DeviceConfig& config,
                           const Models::ModeConfig& mode, const ProxyPorts& ports, Template profileTemplate)
    : ModelProxy(std::move(device), config, mode, ports, profileTemplate.Logs.Name,
                 std::move(profileTemplate.StateParser), std::move(profileTemplate.OldFirmwareParser)),
      template_(std::move(profileTemplate)) {
    const auto version = Environment::Utils::GetFwVersionNew(*Device());
    // Holds until the firmware answer or the old-firmware start writes another version.
    UpdateDeviceState([&](DeviceState& state) { state.firmwareVersion = version; });
}

void ProfileProxy::Initialization() {
    // Listening first: a fast controller may answer the first read before the queue returns.
    ModelProxy::Initialization();
    LoadAllProfiles();
}

void ProfileProxy::LoadAllProfiles() {
    // An old controller is asked for nothing at all.
    if (startsOnOldFirmware()) return;
    LoadFirmwareVersions();
    LoadStartupProfiles();
    if (template_.StartupHeartbeat) {
        // Heartbeat sends nothing while isLoading is set, so this first beat is built by hand, and
        // without the testing byte.
        const std::array<std::uint8_t, 1> beat{HeartbeatCommand};
        sendNow(MESSAGE_ID, beat);
    }
    // Asked last: its answer ends loading and announces the profiles kept by then, so a profile
    // asked for later could miss the announcement.
    ReadCurrentProfile();
}

void ProfileProxy::LoadStartupProfiles() {
    for (const auto profile : template_.StartupProfiles) LoadProfile(profile);
}

// True means the old-firmware start has been taken and no reads may follow.
bool ProfileProxy::startsOnOldFirmware() {
    if (!HasOldFirmwareParser()) return false;
    const std::string minimum = minimumVersion();
    const std::string firmware = Environment::Utils::GetFwVersion(*Device());
    // Without a minimum version the normal start is taken, whatever the firmware.
    if (minimum.empty() || !VersionCheck::IsNeedToUpgrade(firmware, minimum)) return false;
    // Set before anything waits, so the controller's 32-byte reports are taken from now on.
    SetOldFirmware();
    UpdateDeviceState([&](DeviceState& state) {
        state.firmwareVersion = firmware;
        // No version or current-profile answer will fill these fields on this road, so they are
        // settled here.
        state.dongleVersion.clear();
        state.currentProfileIndex = 1;
    });
    oldFirmwareStart(std::static_pointer_cast<ProfileProxy>(shared_from_this()));
    return true;
}

ProfileProxy::Task ProfileProxy::oldFirmwareStart(std::shared_ptr<ProfileProxy> self) {
    // The callback marks the package as one that must be installed.
    auto shown = self->DispatchToPage("updateDeviceProperties", Object(self->PropertiesPayload()));
    co_await shown;
    auto pause = Task::Delay(OldFirmwareStartDelay);
    co_await pause;
    // A controller unplugged meanwhile is not announced as loaded.
    if (self->IsDisposed()) co_return;
    // Cleared before the state is read for the payload, so the page gets a state that has finished
    // loading. Heartbeats are sent from here on as well.
    self->UpdateDeviceState([](DeviceState& state) { state.isLoading = false; });
    auto loaded =
        self->AnnounceProfilesLoaded(Object(LoadedPayload(self->DeviceId(), self->Profiles(), self->GetDeviceState())));
    co_await loaded;
}

std::string ProfileProxy::minimumVersion() const {
    return ModeConfig().MinimumVersion.empty() ? Config().MinimumVersion : ModeConfig().MinimumVersion;
}

bool ProfileProxy::IsNeedToCalibrate() const {
    const std::string& version =
        ModeConfig().CalibrationVersion.empty() ? Config().CalibrationVersion : ModeConfig().CalibrationVersion;
    return !version.empty() && VersionCheck::IsNeedToUpgrade(GetDeviceState().firmwareVersion, version);
}

std::optional<bool> ProfileProxy::needToCalibrateAfterUpdate() const {
    // No value, rather than false, keeps "this model does not tell" apart from "no calibration
    // needed".
    if (!template_.TellsNeedToCalibrate) return std::nullopt;
    return IsNeedToCalibrate();
}

bool ProfileProxy::dropsChangesOf(ProfileNumber slot) const {
    return template_.DropsLightChanges && slot == ProfileNumber::ProfileLight;
}

void ProfileProxy::LoadProfile(ProfileNumber profile) {
    // A setting is one small range and is read with a single packet; takeSetting recognises its
    // answer by the same offset and length. Other slots are read with the commander's packets, and
    // their answers are gathered in the cache.
    if (const auto* setting = settingIn(profile)) {
        queue({Packet::GetBytes(CommandType::ReadProfile, profile, setting->Offset, setting->Length, {})});
        return;
    }
    queue(Commander().GetReadProfileCommand(profile));
}

void ProfileProxy::LoadFirmwareVersions() { queue({{static_cast<std::uint8_t>(CommandType::ReadFirmwareVersion)}}); }

void ProfileProxy::ReadCurrentProfile() { queue({{static_cast<std::uint8_t>(CommandType::ReadCurrentProfile)}}); }

std::string ProfileProxy::FormatVersion(std::span<const std::uint8_t> bytes) {
    const std::string text = Architecture::Basic::Utf8::Decode(bytes);
    const auto first = text.find_first_not_of('0');
    std::string version;
    if (first == std::string::npos) return version;
    for (std::size_t at = first; at < text.size(); ++at) {
        // A UTF-8 continuation byte has the top bits 10 and gets no dot, so a character of several
        // bytes stays whole.
        const bool startsCharacter = (static_cast<unsigned char>(text[at]) & 0xC0) != 0x80;
        if (startsCharacter && at != first) version += '.';
        version += text[at];
    }
    return version;
}

ProfileProxy::ImageList ProfileProxy::DeviceProfiles() const {
    ImageList images;
    // The list is copied under the lock, but the images in it are shared with deviceProfiles_.
    WithStateLock([&] { images = deviceProfiles_; });
    return images;
}

std::int32_t ProfileProxy::LastProfileNumber() const {
    std::int32_t last = 0;
    WithStateLock([&] { last = lastProfileNumber_; });
    return last;
}

void ProfileProxy::SwitchProfile(Object payload) {
    // Read before the coroutine starts: a missing payload throws to the caller, while a later
    // failure ends in the log.
    auto request = profileProxyRequest<SwitchProfileRequest>(payload, "switchProfile");
    LoggedWork(switchTo(std::static_pointer_cast<ProfileProxy>(shared_from_this()), std::move(request.profileIndex)));
}

ProfileProxy::Task ProfileProxy::switchTo(std::shared_ptr<ProfileProxy> self, std::string profileIndex) {
    const auto slot = profileProxySlotOf(profileIndex);
    if (!slot) {
        if (RepeatedLines::Admit("wrong profile index", LogEventLevel::Warning)) {
            PageLog::Warning("wrong profile index: {0}", UntrustedText::ForLog(profileIndex));
        }
        co_return;
    }
    // A switch to "Shift" is not remembered, so BackToLastProfile returns to the slot chosen
    // before it.
    if (profileIndex != "Shift") {
        self->WithStateLock([&](DeviceState&, ProfileList&) { self->lastProfileNumber_ = *slot; });
    }
    // Only queued: the page is shown the new index without waiting for the controller's answer.
    self->queue({{static_cast<std::uint8_t>(CommandType::SwitchProfile), static_cast<std::uint8_t>(*slot)}});
    auto shown =
        self->DispatchToPage("setDeviceProfileIndex", Object(profileProxyProfileIndex(self->DeviceId(), profileIndex)));
    co_await shown;
    auto synced = self->Application().ReqSyncProfile();
    co_await synced;
}

void ProfileProxy::BackToLastProfile() {
    LoggedWork(backToLast(std::static_pointer_cast<ProfileProxy>(shared_from_this())));
}

ProfileProxy::Task ProfileProxy::backToLast(std::shared_ptr<ProfileProxy> self) {
    // Stays 1 when the remembered slot has no profile in the list, or one that is not a
    // ProfileModel.
    std::int32_t target = 1;
    self->WithStateLock([&](DeviceState&, ProfileList& profiles) {
        // What is remembered is a slot number. The profile is found by that slot's name, and its
        // own ProfileIndex is what gets sent.
        const auto name = ToString(static_cast<ProfileNumber>(self->lastProfileNumber_));
        const auto found = std::ranges::find_if(profiles, [&](const auto& p) { return p && p->ProfileId == name; });
        if (found == profiles.end()) return;
        if (const auto* model = dynamic_cast<const Profile::Models::ProfileModel*>(found->get())) {
            target = model->ProfileIndex;
        }
    });
    // switchTo takes the page's text form, so the number goes as text. It also makes the target
    // the remembered slot.
    auto switched = switchTo(self, std::to_string(target));
    co_await switched;
    // The page hears of it twice, the second time as a number.
    auto shown =
        self->DispatchToPage("setDeviceProfileIndex", Object(profileProxyProfileIndex(self->DeviceId(), target)));
    co_await shown;
    auto synced = self->Application().ReqSyncProfile();
    co_await synced;
}

// A setting is written straight away. Any other profile must name its slot, must have been loaded,
// and must differ from the cached image before a write is queued. The refusals come before the
// profile list or the cache is touched, so a refused save leaves both as they were.
void ProfileProxy::SaveProfile(Object payload) {
    const auto json = JsonPayload::Json(payload);
    if (json.is_null()) {
        throw Architecture::Basic::ArgumentException("The request saveProfile came without a profile", "payload");
    }
    const auto sample = JsonMapper::FromJson<Profile::Models::SampleProfileModel>(json);
    const std::string id = sample.ProfileId.value_or("");
    const auto slot = static_cast<ProfileNumber>(sample.ProfileIndex);
    if (const auto* setting = settingIn(slot)) {
        // Nothing is compared: the page's value is written as it comes.
        queue({Packet::GetBytes(CommandType::WriteProfile, slot, setting->Offset, setting->Length,
                                setting->FromPage(json))});
        return;
    }
    const ProfileSlotKind* kind = kindOf(slot);
    // Index and id both come from the page and must agree: the index picks the slot that is
    // written, the id the list entry that is replaced.
    if (kind == nullptr || id != ToString(slot)) {
        if (RepeatedLines::Admit("Save refused", LogEventLevel::Warning)) {
            PageLog::Warning("Save refused: the profile {0} does not name the slot {1}; nothing was written",
                             UntrustedText::ForLog(id), sample.ProfileIndex);
        }
        return;
    }

    bool loaded = false;
    std::shared_ptr<Profile::Templates::IDeviceProfile> current;
    // Both lookups share one lock, so the profile and its image belong to the same moment. Without
    // a kept image, current stays null and is passed on as such.
    WithStateLock([&](DeviceState&, ProfileList& profiles) {
        loaded = std::ranges::any_of(profiles, [&](const auto& p) { return p && p->ProfileId == id; });
        const auto found = std::ranges::find_if(
            deviceProfiles_, [&](const auto& image) { return image && image->ProfileIndex == sample.ProfileIndex; });
        if (found != deviceProfiles_.end()) current = *found;
    });
    // A profile joins the list when its read completes. Before that the cached image may be partly
    // filled, and a comparison with it would not show what the controller holds.
    if (!loaded) {
        if (RepeatedLines::Admit("Save refused", LogEventLevel::Warning)) {
            Log::Warning(fmt::format(
                "Save refused: the profile {0} of slot {1} is not read from the controller yet; nothing was written",
                id, sample.ProfileIndex));
        }
        return;
    }

    const auto saved = kind->FromPage(json, current);
    // Refuses an image of the wrong length before the cache takes anything.
    const auto changed = Commander().GetSaveProfileChange(slot, saved.Image, profileCache_);
    // The page's model is kept even when no byte has changed, so the list shows what the page last
    // sent.
    WithStateLock([&](DeviceState&, ProfileList& profiles) {
        profileProxyReplaceOrAppend(profiles, saved.Model,
                                    [&](const Profile::Models::IProfileModel& p) { return p.ProfileId == id; });
    });
    if (!changed) {
        if (RepeatedLines::Admit("No changes detected", LogEventLevel::Warning)) {
            Log::Warning("No changes detected, skipping profile save.");
        }
        return;
    }
    if (template_.Logs.SaveWrite) {
        Log::Debug(fmt::format("Write Profile start from {0}, len: {1}, data: {2}", changed->Offset,
                               changed->Bytes.size(), Architecture::Basic::BitConverter::ToString(changed->Bytes)));
    }
    // Only the changed bytes go out, starting at their offset in the image, not the whole profile.
    queue(Commander().GetWriteProfileCommand(slot, changed->Bytes, changed->Offset));
}

void ProfileProxy::Vibrate(Object payload) {
    // Strengths arrive as fractions and leave as whole hundredths: a left strength of 0.5 is sent
    // as 50.
    const auto request = profileProxyRequest<VibrationRequest>(payload, "vibration");
    sendNow(profileProxyRumbleType,
            Commander().GetVibrationCommand(request.motorType, profileProxyPercent(request.left),
                                            profileProxyPercent(request.right), request.duration));
}

void ProfileProxy::Identify() {
    // In the argument order Vibrate uses, this is left 0, right 100 and a duration of 1000.
    sendNow(profileProxyRumbleType, Commander().GetVibrationCommand(MotorType::Vibartion, 0, 100, 1000));
}

void ProfileProxy::Calibrate(Object payload) {
    const auto request = profileProxyRequest<CalibrationRequest>(payload, "calibrate");
    // The command byte, the requested type and the mask of the part: "sticks" ends the command in
    // 03, an unknown part in 00.
    const std::array<std::uint8_t, 3> command{profileProxyCalibrate, static_cast<std::uint8_t>(request.calType),
                                              profileProxyCalibrationMask(request.calPart)};
    sendNow(MESSAGE_ID, command);
}

void ProfileProxy::setLightStatus(Object payload) {
    if (!template_.TakesLightStatus) {
        ModelProxy::setLightStatus(std::move(payload));
        return;
    }
    const auto state = JsonPayload::Read<LightState>(payload);
    // Unlike the other requests, a missing payload here is a warning and not an exception.
    if (!state) {
        if (RepeatedLines::Admit("Invalid light state payload", LogEventLevel::Warning)) {
            Log::Warning("Invalid light state payload.");
        }
        return;
    }
    // The frame travels in one byte, its low eight bits: frame 300 goes out as 44.
    const std::array<std::uint8_t, 3> status{static_cast<std::uint8_t>(CommandType::ReadRGBStatus),
                                             static_cast<std::uint8_t>(state->isPlaying ? 1 : 0),
                                             static_cast<std::uint8_t>(state->frameIndex & 0xFF)};
    Queue().Add(Device(), DeviceMessage::ImmediateWithoutAck(MESSAGE_ID, status));
}

void ProfileProxy::RequestToUpdate() {
    // The firmware the controller runs before the update decides it.
    FirmwareUpdateJob::WithModePackage(shared_from_this(), needToCalibrateAfterUpdate());
}

void ProfileProxy::RequestSelectFileToUpdate() { FirmwareUpdateJob::WithPickedFile(shared_from_this()); }

void ProfileProxy::OnDeviceMessage(const std::vector<std::uint8_t>& data) {
    // Not awaited, so the event thread need not wait for the page. The coroutine has its own copy
    // of the data and its own hold on the proxy, because both must outlast this call.
    handleMessage(std::static_pointer_cast<ProfileProxy>(shared_from_this()), data);
}

// The first two forms share their wording and differ in the number: the index after the answer, or
// the one held before it.
std::string ProfileProxy::currentProfileLine(std::int32_t heldIndex, std::int32_t currentIndex) const {
    switch (template_.Logs.CurrentProfile) {
    case CurrentProfileLog::NewIndex:
        return fmt::format("Current profile index: {0}", currentIndex);
    case CurrentProfileLog::HeldIndex:
        return fmt::format("Current profile index: {0}", heldIndex);
    case CurrentProfileLog::Answer:
        break;
    }
    return fmt::format("ReadCurrentProfileAck: {0} => {1}", currentIndex, currentIndex);
}

ProfileProxy::Task ProfileProxy::handleMessage(std::shared_ptr<ProfileProxy> self, std::vector<std::uint8_t> data) {
    bool answered = false;
    std::exception_ptr failure;
    try {
        // dealMessage takes the data by reference; the copy in this coroutine lives until the
        // awaited task has ended.
        auto handled = self->dealMessage(data);
        answered = co_await handled;
    } catch (...) {
        failure = std::current_exception();
    }
    // A message whose handling failed answers nothing: the queue asks again.
    if (failure) {
        LogHelper::Error(failure);
        co_return;
    }
    // Last, so a command counts as answered only after its data has been stored and the page told.
    if (answered) self->Queue().ReceiveMessage(self->Device(), data);
}

// The result says whether the message answers a queued command. False leaves the command open, as
// for a busy controller, or marks a message that answers none, as a change notice does.
Architecture::Async::Task<bool> ProfileProxy::dealMessage(const std::vector<std::uint8_t>& data) {
    const Packet packet(data);
    switch (packet.CommandId) {
    case CommandType::Ack:
        if (data[1] == profileProxyBusy) {
            Log::Warning(fmt::format("Device({0}) is busy now...", InstanceId()));
            co_return false;
        }
        co_return true;
    case CommandType::ReadProfileAck:
        // A setting's answer is complete in itself and skips the cache; anything takeSetting turns
        // down is treated as a chunk of a profile.
        if (!takeSetting(packet)) DealReadProfileAck(packet);
        co_return true;
    case CommandType::ReadCurrentProfileAck: {
        auto dealt = DealReadCurrentProfileAck(packet);
        co_await dealt;
        co_return true;
    }
    case CommandType::ProfileChangeNotification:
        DealProfileChangeNotification(packet);
        // The notice queues reads of its own, and their answers are what the queue waits for.
        co_return false;
    case CommandType::ProfileChangeReadProfileAck: {
        auto dealt = DealProfileChangeReadProfileAck(packet);
        co_await dealt;
        co_return true;
    }
    case CommandType::ReadFirmwareVersionAck: {
        auto dealt = dealReadFirmwareVersionAck(data);
        co_await dealt;
        co_return true;
    }
    case CommandType::ReadRGBStatusAck:
        co_return false;
    default:
        // A command without a case needs no work here but still counts as an answer.
        co_return true;
    }
}

void ProfileProxy::DealReadProfileAck(const Packet& packet) {
    const auto slot = static_cast<ProfileNumber>(packet.ProfileIndex);
    // A refused chunk, which the cache has logged, completes nothing.
    if (!profileCache_.PutDataToProfile(slot, packet, -controllerOffsetOf(slot))) return;
    // Until the last chunk has come, the bytes only wait in the cache.
    if (!Commander().IsProfileReadComplete(packet)) return;

    auto bytes = profileCache_.Get(slot);
    Log::Debug(
        fmt::format("ReadProfile: {0} - {1}", ToString(slot), Architecture::Basic::BitConverter::ToString(bytes)));
    // This slot holds no profile: its first byte is the selected index, and an empty answer counts
    // as 0.
    if (slot == ProfileNumber::SelectedProfile) {
        const std::int32_t selected = bytes.empty() ? 0 : bytes.front();
        UpdateDeviceState([&](DeviceState& state) { state.currentProfileIndex = selected; });
        return;
    }
    // A slot without a kind stays in the cache and is not shown to the page.
    if (const auto* kind = kindOf(slot)) keep(slot, kind->FromController(slot, std::move(bytes)));
}

// Serves two cases: at start it ends loading and announces the whole set, after a change notice it
// tells the page only the new index. The packet comes by value because the coroutine waits.
ProfileProxy::Task ProfileProxy::DealReadCurrentProfileAck(Packet packet) {
    const auto profile = static_cast<std::uint8_t>(packet.ProfileIndex);
    std::int32_t held = 0;
    // Used when the reported slot has no profile in the list, or one that is not a ProfileModel.
    std::int32_t current = 1;
    bool refresh = false;
    ProfileList profiles;
    DeviceState snapshot;
    WithStateLock([&](DeviceState& state, ProfileList& kept) {
        const auto name = ToString(static_cast<ProfileNumber>(profile));
        const auto found = std::ranges::find_if(kept, [&](const auto& p) { return p && p->ProfileId == name; });
        if (found != kept.end()) {
            if (const auto* model = dynamic_cast<const Profile::Models::ProfileModel*>(found->get())) {
                current = model->ProfileIndex;
            }
        }
        held = state.currentProfileIndex;
        state.currentProfileIndex = current;
        state.isLoading = false;
        // Read and cleared in one step under the lock, so the notice that set it is used up by
        // this answer.
        refresh = std::exchange(isRefreshProfileIndex_, false);
        // A change made at the controller leaves the remembered slot alone, so BackToLastProfile
        // still returns to the earlier one.
        if (!refresh) lastProfileNumber_ = profile;
        // List and state are copied under the same lock, so they match, and the lock is gone
        // before the first wait.
        profiles = kept;
        snapshot = state;
    });
    Log::Debug(currentProfileLine(held, current));
    if (refresh) {
        auto shown = DispatchToPage("setDeviceProfileIndex", Object(profileProxyProfileIndex(DeviceId(), current)));
        co_await shown;
        auto synced = Application().ReqSyncProfile();
        co_await synced;
        co_return;
    }
    auto loaded = AnnounceProfilesLoaded(Object(LoadedPayload(DeviceId(), profiles, snapshot)));
    co_await loaded;
}

void ProfileProxy::DealProfileChangeNotification(const Packet& packet) {
    const std::int32_t offset = packet.Offset();
    const std::int32_t length = packet.PacketLength;
    const auto slot = static_cast<ProfileNumber>(packet.ProfileIndex);
    if (slot == ProfileNumber::SelectedProfile) {
        Log::Information("ProfileNumberChanged, try to reload...");
        WithStateLock([&](DeviceState& state, ProfileList&) {
            lastIndexOfProfileRefresh_[packet.ProfileIndex] = offset + length;
            // Left unset while loading: the answer must then still announce the whole set, and
            // with the flag it would send only an index.
            if (!state.isLoading) isRefreshProfileIndex_ = true;
        });
        ReadCurrentProfile();
        return;
    }

    // The announced range is the controller's; the reads take the cached image's.
    const std::int32_t start = offset - controllerOffsetOf(slot);
    const bool dropped = dropsChangesOf(slot);
    std::string_view refusal;
    // The slot is checked before the range, so the commander is not asked for the length of an
    // unknown profile. A light slot whose changes are dropped may lack a kind; its range is held
    // only to the 16-bit offsets.
    if (kindOf(slot) == nullptr && !dropped) {
        refusal = "the controller has no such profile";
    } else if (length <= 0) {
        refusal = "the range is empty";
    } else if (dropped ? offset + length > profileProxyControllerOffsets
                       : start < 0 || start + length > Commander().GetProfilePacketLength(slot)) {
        refusal = "the range leaves the profile";
    }
    if (!refusal.empty()) {
        Log::Warning(fmt::format("ProfileChanged refused, profileNum: {0}, offset: {1}, length: {2}: {3}",
                                 packet.ProfileIndex, offset, length, refusal));
        return;
    }
    // The end stays in the controller's offsets, as the answers carry them. It is stored before
    // the reads are queued, since a quick answer would otherwise find no end to compare with. A
    // later notice for the same slot replaces it.
    WithStateLock(
        [&](DeviceState&, ProfileList&) { lastIndexOfProfileRefresh_[packet.ProfileIndex] = offset + length; });
    Log::Information(fmt::format("ProfileChanged, profileNum: {0}, offset: {1}, length: {2}, try to reload...",
                                 packet.ProfileIndex, offset, length));
    // The last offset is inclusive: start 4 and length 10 read the bytes 4 to 13.
    queue(Commander().GetReadProfileCommand(slot, start, start + length - 1, CommandType::ProfileChangeReadProfile));
}

ProfileProxy::Task ProfileProxy::DealProfileChangeReadProfileAck(Packet packet) {
    const auto slot = static_cast<ProfileNumber>(packet.ProfileIndex);
    // The read was made all the same and counts as answered, but its bytes reach neither the cache
    // nor the page.
    if (dropsChangesOf(slot)) co_return;
    Log::Debug(fmt::format("ProfileChangeReadProfileAck, profileNum: {0}, offset: {1}, length: {2}",
                           packet.ProfileIndex, packet.Offset(), packet.PacketLength));
    // A refused chunk, which the cache has logged, completes nothing.
    if (!profileCache_.PutDataToProfile(slot, packet, -controllerOffsetOf(slot))) co_return;

    bool complete = false;
    WithStateLock([&](DeviceState&, ProfileList&) {
        const auto end = lastIndexOfProfileRefresh_.find(packet.ProfileIndex);
        // The chunk that ends where the announced range ends completes the refresh: a notice with
        // offset 40 and length 20 is done at 60. Chunks before it only fill the cache.
        complete = end != lastIndexOfProfileRefresh_.end() && end->second == packet.LastByteIndexOfProfile();
    });
    const ProfileSlotKind* kind = kindOf(slot);
    if (!complete || kind == nullptr) co_return;
    Log::Debug("Profile refresh completely");

    const std::string id = ToString(slot);
    // A refresh reads only part of an image. Unless the kind allows it, a slot never read in full
    // is not shown, as the rest of its image would be missing.
    bool held = kind->RefreshAddsMissingEntries();
    if (!held) {
        WithStateLock([&](DeviceState&, ProfileList& profiles) {
            held = std::ranges::any_of(profiles, [&](const auto& p) { return p && p->ProfileId == id; });
        });
    }
    if (!held) {
        Log::Warning(
            fmt::format("Profile refresh of {0} dropped: the profile is not read from the controller yet", id));
        co_return;
    }
    // Built from the whole cached image, not just the refreshed range, so the page gets a complete
    // profile.
    const auto entries = kind->FromController(slot, profileCache_.Get(slot));
    keep(slot, entries);
    auto refreshed = SendToPage("ProfileRefresh", Object(profileProxyRefresh(DeviceId(), slot, *entries.Model)));
    co_await refreshed;
}

ProfileProxy::Task ProfileProxy::dealReadFirmwareVersionAck(std::vector<std::uint8_t> data) {
    std::vector<std::uint8_t> characters;
    // Skips the command byte and drops zero bytes before the text is split, so padding does not
    // count as characters.
    std::copy_if(data.begin() + 1, data.end(), std::back_inserter(characters), [](std::uint8_t b) { return b != 0; });
    const std::span<const std::uint8_t> all(characters);
    // The first four characters are the controller's version, the next four the dongle's:
    // "01630126" gives 1.6.3 and 1.2.6. The minimum keeps a short answer in range: six characters
    // leave two for the dongle, four leave it empty.
    const auto firmware = all.first(std::min(all.size(), profileProxyVersionDigits));
    const auto dongle =
        all.subspan(firmware.size()).first(std::min(all.size() - firmware.size(), profileProxyVersionDigits));
    const std::string firmwareVersion = FormatVersion(firmware);
    const std::string dongleVersion = FormatVersion(dongle);
    // Stored before the payload is built, because PropertiesPayload takes the versions from the
    // state.
    UpdateDeviceState([&](DeviceState& state) {
        state.firmwareVersion = firmwareVersion;
        state.dongleVersion = dongleVersion;
    });
    // The callback also marks the package's update flags from these versions.
    auto shown = DispatchToPage("updateDeviceProperties", Object(PropertiesPayload()));
    co_await shown;
    // How a controller back from a firmware update shows what it runs, once the page knows it.
    Firmware().VersionsRead(*Device(), firmwareVersion, dongleVersion);
}

// Null means the slot has no image to convert, and callers refuse or ignore it. The light slot
// gives null as well when the template has no light kind.
const ProfileSlotKind* ProfileProxy::kindOf(ProfileNumber slot) const {
    switch (slot) {
    case ProfileNumber::Profile1:
    case ProfileNumber::Profile2:
    case ProfileNumber::Profile3:
    case ProfileNumber::Profile4:
    case ProfileNumber::ProfileShift:
        return template_.Basic.get();
    case ProfileNumber::ProfileLight:
        return template_.Light.get();
    default:
        return nullptr;
    }
}

const SettingSlotKind* ProfileProxy::settingIn(ProfileNumber slot) const {
    const SettingSlotKind* setting = template_.Setting.get();
    return setting != nullptr && setting->Slot == slot ? setting : nullptr;
}

bool ProfileProxy::takeSetting(const Packet& packet) {
    const auto slot = static_cast<ProfileNumber>(packet.ProfileIndex);
    const SettingSlotKind* setting = settingIn(slot);
    // Only an answer with exactly the setting's range and enough bytes is taken. The size is
    // unsigned and the length signed, so cmp_less compares them by value.
    if (setting == nullptr || packet.Offset() != setting->Offset || packet.PacketLength != setting->Length ||
        std::cmp_less(packet.ExtraData.size(), setting->Length)) {
        return false;
    }
    // A repeated answer replaces the profile: the page shows one profile of the slot.
    keep(slot, {nullptr, setting->FromController(std::span(packet.ExtraData).first(setting->Length))});
    return true;
}

// Only the light image may start away from offset 0 of its slot. Callers subtract this from a
// controller offset to reach the image.
std::int32_t ProfileProxy::controllerOffsetOf(ProfileNumber slot) const {
    return slot == ProfileNumber::ProfileLight ? template_.LightOffset : 0;
}

void ProfileProxy::keep(ProfileNumber slot, const SlotEntries& entries) {
    const std::string id = ToString(slot);
    const auto index = static_cast<std::int32_t>(slot);
    // A chunk answered twice completes its slot twice; the second replaces the first.
    WithStateLock([&](DeviceState&, ProfileList& profiles) {
        // A setting has a page model but no image, so the image may be null and an existing one is
        // then left alone. Both lists change under one lock, so a save does not find a new profile
        // beside an older image.
        if (entries.Image) {
            profileProxyReplaceOrAppend(
                deviceProfiles_, entries.Image,
                [&](const Profile::Templates::IDeviceProfile& i) { return i.ProfileIndex == index; });
        }
        profileProxyReplaceOrAppend(profiles, entries.Model,
                                    [&](const Profile::Models::IProfileModel& p) { return p.ProfileId == id; });
    });
}

// A handler still running when its controller went must not make the queue a new one.
void ProfileProxy::queue(const std::vector<std::vector<std::uint8_t>>& packets) {
    if (IsDisposed()) return;
    std::vector<std::shared_ptr<DeviceMessage>> messages;
    messages.reserve(packets.size());
    for (const auto& packet : packets) messages.push_back(DeviceMessage::Build(MESSAGE_ID, packet));
    Queue().AddRange(Device(), messages);
}

void ProfileProxy::sendNow(std::uint8_t messageType, std::span<const std::uint8_t> bytes) {
    // The same rule as in queue: after Dispose nothing more is added for this device.
    if (IsDisposed()) return;
    Queue().Add(Device(), DeviceMessage::ImmediateWithoutAck(messageType, bytes));
}

}  // namespace Dravin::Devices
