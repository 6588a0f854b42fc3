/*
 * Wraps an action and its payload in a WebMessage and publishes it on the event bus, handing back
 * the bus's own task for the caller to await.
 */
#include "Core/Devices/DispatchService.h"

#include "Core/Architecture/Event/EventBus.h"
#include "Core/Models/WebMessage.h"

namespace Dravin::Services {

using Architecture::Event::EType;
using Architecture::Event::EventBus;

Architecture::Async::Task<> DispatchService::Dispatch(const std::string& action,
                                                      Architecture::Event::Object payload) const {
    return EventBus::NotifyAsync(EType::Dispatch, Models::WebMessage{action, std::move(payload)});
}

}  // namespace Dravin::Services
