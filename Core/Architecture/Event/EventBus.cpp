/*
 * Builds full event names and passes removals on to the mediator under them. The enum overloads go
 * through ToString, so EType::DeviceAdded and the text "DeviceAdded" with equal keys reach the
 * same entry.
 */
#include "Core/Architecture/Event/EventBus.h"

namespace Dravin::Architecture::Event {

std::string EventBus::GetEventName(EType eventName, const std::string& deviceId) {
    return GetEventName(ToString(eventName), deviceId);
}

std::string EventBus::GetEventName(const std::string& eventName, const std::string& deviceId) {
    // The text "DeviceAdded/7" without a key names the same event as "DeviceAdded" with key "7".
    return deviceId.empty() ? eventName : eventName + "/" + deviceId;
}

// Does nothing when no handler has the name.
void EventBus::Unsubscribe(const std::string& eventName, const std::string& deviceId) {
    EventBusMediator::Unsubscribe(GetEventName(eventName, deviceId));
}

void EventBus::Unsubscribe(EType eventName, const std::string& deviceId) {
    EventBusMediator::Unsubscribe(GetEventName(eventName, deviceId));
}

void EventBus::UnsubscribeNotification(EType eventName, SubscriptionToken token, const std::string& deviceId) {
    EventBusMediator::UnsubscribeNotification(GetEventName(eventName, deviceId), token);
}

void EventBus::UnsubscribeNotification(const std::string& eventName, SubscriptionToken token,
                                       const std::string& deviceId) {
    EventBusMediator::UnsubscribeNotification(GetEventName(eventName, deviceId), token);
}

}  // namespace Dravin::Architecture::Event
