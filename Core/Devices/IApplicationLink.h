#pragma once

#include "Core/Architecture/Async/Task.h"
#include "Core/Architecture/Event/Object.h"

#include <memory>
#include <string>

namespace Dravin::Platform::AppModel {
class CoreDispatcher;
}
namespace Dravin::Models {
class KeyStateArgs;
}

namespace Dravin::Devices {

// What a device proxy needs of the application: the window's focus, the page's message
// function and its live input, and the window a file picker opens over. The service hub
// implements it; the device service hands it to every proxy it makes.
class IApplicationLink {
public:
    virtual ~IApplicationLink() = default;

    // Whether the window has the focus; read on pool threads by the heartbeat.
    virtual bool AppFocused() const = 0;
    // Calls the page's "sendFromBackend"; completes once the call is handed on. Any thread.
    virtual Architecture::Async::Task<> SendMsgToWeb(const std::string& action,
                                                     Architecture::Event::Object payload) const = 0;
    // Asks the page to fetch the controllers' profiles again ("reqSyncProfile"). Any thread.
    virtual Architecture::Async::Task<> ReqSyncProfile() const = 0;
    // Hands one input change to the page's live input, on the calling thread (the
    // controller's event thread).
    virtual void RaiseKeyChanged(const Models::KeyStateArgs& args) const = 0;
    // The UI dispatcher of the window a file picker opens over; null while there is no
    // window. Any thread.
    virtual std::shared_ptr<Platform::AppModel::CoreDispatcher> WindowDispatcher() const = 0;
};

}  // namespace Dravin::Devices
