/*
 * Decides which arriving controller is the one that left for a reset in the middle of an upgrade.
 * Expect starts the wait, and Offer listens to each arrival and asks it a question that only a
 * running application answers; an answer drops it as a candidate. When the library opens the link,
 * Opened picks the sole candidate left, NextTarget steers the writes to it and heard forwards its
 * frames. The library's next deciding progress code, passed to Reported, then binds the link to it
 * or drops it. The state is guarded by mutex_, while logging, sending, callbacks and handler
 * removal happen after the lock is released.
 */
#include "Core/Dfu/RestartWatch.h"

#include "Core/Architecture/Logger/Log.h"
#include "Core/Dfu/LinkMessage.h"
#include "Core/Dfu/QB_ErrorCode.h"
#include "Core/Profile/CommandType.h"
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

RestartWatch::RestartWatch(Bind bind, Forward forward) : bind_(std::move(bind)), forward_(std::move(forward)) {}

// The handlers added in Offer capture `this`, so they have to be removed before the object goes.
RestartWatch::~RestartWatch() { Stop(); }

void RestartWatch::Expect(std::uint32_t goneInstanceId) {
    std::vector<Arrival> released;
    {
        std::lock_guard lock(mutex_);
        // The same controller reported gone again (by failed link writes) changes nothing:
        // what its arrivals have shown still holds.
        if (expecting_ && gone_ == goneInstanceId) return;
        // A different controller is awaited now: candidates and a refusal belonging to the
        // previous wait must not carry over.
        released = releaseLocked();
        expecting_ = true;
        refused_ = false;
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
    }
    detach(released);
}

void RestartWatch::Offer(const Device& device) {
    if (!device) return;
    const std::uint32_t id = device->InstanceId();
    std::uint32_t gone = 0;
    {
        std::lock_guard lock(mutex_);
        if (!expecting_ || refused_) return;
        // An arrival announced twice keeps its first entry and handler and is not asked again.
        if (std::ranges::any_of(arrivals_, [id](const Arrival& a) { return a.device->InstanceId() == id; })) return;
        gone = gone_;
    }
    // Listening before asking, so that a quick answer is heard; watched before asking, so
    // that it counts as a candidate at every try from now on.
    const auto handler = device->MessageBReceived.Add(
        [this, id](const Device&, const std::vector<std::uint8_t>& message) { heard(id, message); });
    bool watched = false;
    {
        std::lock_guard lock(mutex_);
        // Checked again because the lock was released while the handler was added: the wait may
        // have ended or been refused meanwhile, and then the handler is taken back.
        watched = expecting_ && !refused_;
        if (watched) arrivals_.push_back({device, handler, false});
    }
    if (!watched) {
        device->MessageBReceived.Remove(handler);
        return;
    }
    Log::Debug(fmt::format(
        "{0} arrived while the controller being updated ({1}) is away: it is asked for its key status", id, gone));
    try {
        device->SendMessage(restartWatchQuestion, LinkMessage::Type);
    } catch (const std::exception& failure) {
        Log::Warning(
            fmt::format("{0} could not be asked for its key status, so it is not taken for the controller being "
                        "updated: {1}",
                        id, failure.what()));
        // Never asked, its silence would prove nothing, so it must not stay a candidate.
        Forget(id);
        return;
    }
    // Looked up anew, since an answer or a departure may have removed the entry during the send.
    // Only a candidate marked here can be reached by Opened, though an unmarked one still counts
    // towards the ambiguity check.
    std::lock_guard lock(mutex_);
    const auto asking =
        std::ranges::find_if(arrivals_, [id](const Arrival& a) { return a.device->InstanceId() == id; });
    if (asking != arrivals_.end()) asking->questioned = true;
}

void RestartWatch::Forget(std::uint32_t instanceId) {
    std::vector<Arrival> released;
    {
        std::lock_guard lock(mutex_);
        released = dropLocked(instanceId);
    }
    detach(released);
}

void RestartWatch::Opened() {
    std::string refusal;
    std::vector<Arrival> released;
    std::uint32_t reached = 0;
    std::uint32_t gone = 0;
    {
        std::lock_guard lock(mutex_);
        // Each opening is a new try: the previous target and verdict are cleared even when there
        // is no candidate to pick.
        reached_.reset();
        decided_ = false;
        if (!expecting_ || refused_ || arrivals_.empty()) return;
        if (arrivals_.size() > 1) {
            // The refusal text lists the candidates' ids, so it is built before releaseLocked
            // empties the list. With 5 and 6 both silent, writes are refused from here on, until
            // Stop or an Expect for another controller.
            refusal = refuseLocked();
            released = releaseLocked();
        } else if (arrivals_.front().questioned) {
            reached_ = arrivals_.front().device;
            reached = reached_->InstanceId();
            gone = gone_;
        }
    }
    if (!refusal.empty()) {
        Log::Error(refusal);
        detach(released);
        return;
    }
    if (reached != 0) {
        Log::Information(fmt::format("The firmware link is opened over {0}, which arrived while the controller being "
                                     "updated ({1}) was away: its flash shows whether it is that controller",
                                     reached, gone));
    }
}

void RestartWatch::Closed() {
    std::lock_guard lock(mutex_);
    // Only this try's target is cleared; the candidates stay for the next opening.
    reached_.reset();
}

void RestartWatch::Reported(std::int32_t code) {
    Device reached;
    std::vector<Arrival> released;
    std::uint32_t gone = 0;
    bool isIt = false;
    {
        std::lock_guard lock(mutex_);
        // The first verdict of a try stands until the next opening, so later progress codes cannot
        // overturn it.
        if (!reached_ || decided_) return;
        isIt = code == 0;
        // Only 0 and -23 decide. Another code, say -10, says nothing about whose flash it is and
        // leaves the question open.
        if (!isIt && code != static_cast<std::int32_t>(QB_ErrorCode::QB_ERROR_NOT_DESIRED_DEVICE)) return;
        decided_ = true;
        reached = reached_;
        gone = gone_;
        if (isIt) {
            // The controller is found, so the other candidates are let go too and the wait ends.
            released = releaseLocked();
            expecting_ = false;
            reached_.reset();
        } else {
            // Only this candidate is ruled out; the wait goes on for later arrivals.
            released = dropLocked(reached->InstanceId());
        }
    }
    detach(released);
    if (!isIt) {
        Log::Information(
            fmt::format("{0} does not show the flash of the controller being updated ({1}): it is not that "
                        "controller, and nothing is written to it",
                        reached->InstanceId(), gone));
        return;
    }
    Log::Information(
        fmt::format("{0} shows the flash of the controller being updated ({1}): it is that controller, back "
                    "from its reset",
                    reached->InstanceId(), gone));
    // Comes after detach, so that the controller's frames are not passed to the library twice, by
    // the watch's handler and by the one the binding adds.
    bind_(reached);
}

RestartWatch::Target RestartWatch::NextTarget() {
    std::lock_guard lock(mutex_);
    // A default target leaves the choice to the caller, which writes to the linked controller.
    if (!expecting_) return {};
    if (refused_) return {Target::Kind::Refused, nullptr};
    if (reached_) return {Target::Kind::Arrival, reached_};
    return {};
}

void RestartWatch::heard(std::uint32_t instanceId, const std::vector<std::uint8_t>& message) {
    std::vector<Arrival> released;
    std::uint32_t gone = 0;
    {
        std::lock_guard lock(mutex_);
        const auto found = std::ranges::find_if(
            arrivals_, [instanceId](const Arrival& a) { return a.device->InstanceId() == instanceId; });
        // A handler may still run for an arrival already dropped, or before Offer has listed it;
        // such messages are ignored.
        if (found == arrivals_.end()) return;
        if (LinkMessage::IsFromController(message)) {
            // Only the try's own controller speaks for the link; anything else is none of the update's.
            if (!reached_ || reached_->InstanceId() != instanceId) return;
        } else {
            gone = gone_;
            // Any message that is not a link frame counts as a sign of a running application,
            // whether or not it is the answer to the question.
            released = dropLocked(instanceId);
        }
    }
    // Nothing was dropped, so this is a link frame from the try's target. It is forwarded without
    // the lock, because the library may write in reply and NextTarget takes the same mutex.
    if (released.empty()) {
        forward_(message);
        return;
    }
    detach(released);
    Log::Information(
        fmt::format("{0} runs its application: it is not the controller being updated ({1})", instanceId, gone));
}

// The caller holds mutex_ and passes the result to detach after releasing it. The list is empty
// for an unknown id and otherwise holds one entry.
std::vector<RestartWatch::Arrival> RestartWatch::dropLocked(std::uint32_t instanceId) {
    std::vector<Arrival> dropped;
    const auto found = std::ranges::find_if(
        arrivals_, [instanceId](const Arrival& a) { return a.device->InstanceId() == instanceId; });
    if (found == arrivals_.end()) return dropped;
    // A dropped candidate must not remain the target of writes.
    if (reached_ && reached_->InstanceId() == instanceId) reached_.reset();
    dropped.push_back(std::move(*found));
    arrivals_.erase(found);
    return dropped;
}

// The caller holds mutex_. The entries are handed over rather than destroyed, since their handler
// tokens are still needed to stop listening.
std::vector<RestartWatch::Arrival> RestartWatch::releaseLocked() {
    reached_.reset();
    return std::exchange(arrivals_, {});
}

std::string RestartWatch::refuseLocked() {
    refused_ = true;
    std::vector<std::uint32_t> ids;
    for (const auto& arrival : arrivals_) ids.push_back(arrival.device->InstanceId());
    return fmt::format("The firmware update of {0} cannot go on: {1} arrived while it was away and none of them showed "
                       "it runs its application, so which is the controller being updated cannot be told; none of "
                       "them is written to",
                       gone_, restartWatchIds(ids));
}

// Called without mutex_ held, on entries already taken out of arrivals_, so no other call can
// remove the same handler again.
void RestartWatch::detach(const std::vector<Arrival>& arrivals) {
    for (const auto& arrival : arrivals) arrival.device->MessageBReceived.Remove(arrival.handler);
}

}  // namespace Dravin::Dfu
