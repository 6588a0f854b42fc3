#include "Core/Dfu/RestartWatch.h"

#include "Core/Architecture/Logger/Log.h"
#include "Core/Dfu/LinkMessage.h"
#include "Core/Profile/Templates/Spruce/CommandType.h"
#include "Platform/Accessory/D4XDevice.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <exception>
#include <string>
#include <utility>

namespace Dravin::Dfu {

using Architecture::Logger::Log;

namespace {

// The question every application answers at once and no boot code does.
constexpr std::array<std::uint8_t, 1> restartWatchQuestion{
    static_cast<std::uint8_t>(Profile::Templates::Spruce::CommandType::ReadKeyStatus)};

// "5", "5 and 6", "5, 6 and 7".
std::string restartWatchIds(const std::vector<std::uint32_t>& ids) {
    std::string text;
    for (std::size_t i = 0; i < ids.size(); ++i) {
        if (i > 0) text += i + 1 == ids.size() ? " and " : ", ";
        text += std::to_string(ids[i]);
    }
    return text;
}

}  // namespace

RestartWatch::RestartWatch(Bind bind) : bind_(std::move(bind)) {}

RestartWatch::~RestartWatch() { Stop(); }

void RestartWatch::Expect(std::uint32_t goneInstanceId) {
    std::vector<Arrival> released;
    {
        std::lock_guard lock(mutex_);
        // The same controller reported gone again (by failed link writes) changes nothing:
        // what its arrivals have shown still holds.
        if (expecting_ && gone_ == goneInstanceId) return;
        released = releaseLocked();
        expecting_ = true;
        refused_ = false;
        binding_ = false;
        gone_ = goneInstanceId;
    }
    detach(released);
}

void RestartWatch::Stop() {
    std::vector<Arrival> released;
    {
        std::lock_guard lock(mutex_);
        released = releaseLocked();
        expecting_ = false;
        refused_ = false;
        binding_ = false;
    }
    detach(released);
}

void RestartWatch::Offer(const Device& device) {
    if (!device) return;
    const std::uint32_t id = device->InstanceId();
    std::uint32_t gone = 0;
    {
        std::lock_guard lock(mutex_);
        if (!expecting_ || refused_ || binding_) return;
        if (std::ranges::any_of(arrivals_, [id](const Arrival& a) { return a.device->InstanceId() == id; })) return;
        gone = gone_;
    }
    // Listening before asking, so that a quick answer is heard; watched before asking, so
    // that no link frame can reach it ahead of the question.
    const auto handler = device->MessageBReceived.Add(
        [this, id](const Device&, const std::vector<std::uint8_t>& message) { heard(id, message); });
    bool watched = false;
    {
        std::lock_guard lock(mutex_);
        watched = expecting_ && !refused_ && !binding_;
        if (watched) arrivals_.push_back({device, handler, false, false});
    }
    if (!watched) {
        device->MessageBReceived.Remove(handler);
        return;
    }
    Log::Debug(fmt::format("{0} arrived while the controller being updated ({1}) is away: it is asked for its key status",
                           id, gone));
    try {
        device->SendMessage(restartWatchQuestion, LinkMessage::Type);
    } catch (const std::exception& failure) {
        Log::Warning(fmt::format("{0} could not be asked for its key status, so it is not taken for the controller being "
                                 "updated: {1}",
                                 id, failure.what()));
        Forget(id);
        return;
    }
    std::lock_guard lock(mutex_);
    const auto asking = std::ranges::find_if(arrivals_, [id](const Arrival& a) { return a.device->InstanceId() == id; });
    if (asking != arrivals_.end()) asking->questioned = true;
}

void RestartWatch::Forget(std::uint32_t instanceId) {
    std::vector<Arrival> released;
    {
        std::lock_guard lock(mutex_);
        const auto found =
            std::ranges::find_if(arrivals_, [instanceId](const Arrival& a) { return a.device->InstanceId() == instanceId; });
        if (found == arrivals_.end()) return;
        released.push_back(std::move(*found));
        arrivals_.erase(found);
    }
    detach(released);
}

RestartWatch::Target RestartWatch::NextTarget() {
    std::string refusal;
    std::vector<Arrival> released;
    {
        std::lock_guard lock(mutex_);
        if (!expecting_) return {};
        if (refused_) return {Target::Kind::Refused, nullptr};
        if (arrivals_.size() == 1 && arrivals_.front().questioned) {
            arrivals_.front().asked = true;
            return {Target::Kind::Arrival, arrivals_.front().device};
        }
        if (arrivals_.size() < 2) return {};
        refusal = refuseLocked();
        released = releaseLocked();
    }
    Log::Error(refusal);
    detach(released);
    return {Target::Kind::Refused, nullptr};
}

void RestartWatch::heard(std::uint32_t instanceId, const std::vector<std::uint8_t>& message) {
    std::vector<Arrival> released;
    std::string refusal;
    Device bound;
    std::uint32_t gone = 0;
    {
        std::lock_guard lock(mutex_);
        const auto found =
            std::ranges::find_if(arrivals_, [instanceId](const Arrival& a) { return a.device->InstanceId() == instanceId; });
        if (found == arrivals_.end()) return;
        gone = gone_;
        if (!LinkMessage::IsFromController(message)) {
            released.push_back(std::move(*found));
            arrivals_.erase(found);
        } else if (!found->asked) {
            // An answer to a frame it was never sent is none of the update's.
            return;
        } else if (arrivals_.size() > 1) {
            refusal = refuseLocked();
            released = releaseLocked();
        } else {
            // Frames keep going to it until the link is bound to it, and nothing else is
            // taken in meanwhile.
            bound = found->device;
            binding_ = true;
        }
    }
    if (bound) {
        Log::Information(fmt::format("{0} answered the firmware link running its boot code: it is the controller being "
                                     "updated ({1}) back from its reset",
                                     instanceId, gone));
        bind_(bound, message);
        {
            std::lock_guard lock(mutex_);
            // Unless the watch was stopped or restarted meanwhile.
            if (binding_) {
                released = releaseLocked();
                expecting_ = false;
                binding_ = false;
            }
        }
        detach(released);
        return;
    }
    detach(released);
    if (!refusal.empty()) {
        Log::Error(refusal);
    } else {
        Log::Information(fmt::format("{0} runs its application: it is not the controller being updated ({1})", instanceId,
                                     gone));
    }
}

std::vector<RestartWatch::Arrival> RestartWatch::releaseLocked() { return std::exchange(arrivals_, {}); }

std::string RestartWatch::refuseLocked() {
    refused_ = true;
    std::vector<std::uint32_t> ids;
    for (const auto& arrival : arrivals_) ids.push_back(arrival.device->InstanceId());
    return fmt::format("The firmware update of {0} cannot go on: {1} arrived while it was away and none of them showed "
                       "it runs its application, so which is the controller being updated cannot be told; none of "
                       "them is written to",
                       gone_, restartWatchIds(ids));
}

void RestartWatch::detach(const std::vector<Arrival>& arrivals) {
    for (const auto& arrival : arrivals) arrival.device->MessageBReceived.Remove(arrival.handler);
}

}  // namespace Dravin::Dfu
