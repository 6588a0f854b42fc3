#pragma once

#include "Platform/AppModel/CoreDispatcher.h"
#include "Platform/AppModel/CoreWindowActivationMode.h"

#include <memory>

namespace Dravin::Services {

// What the service hub and the device layer need of the host page that holds the
// browser: its UI dispatcher and the activation of its window.
class IHostPage {
public:
    virtual ~IHostPage() = default;

    // The UI thread's dispatcher.
    virtual std::shared_ptr<Platform::AppModel::CoreDispatcher> Dispatcher() const = 0;

    // How the page's window is activated now; read on the UI thread.
    virtual Platform::AppModel::CoreWindowActivationMode ActivationMode() const = 0;
};

}  // namespace Dravin::Services
