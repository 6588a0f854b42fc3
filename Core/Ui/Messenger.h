#pragma once

#include "Core/Architecture/Event/TypedEvent.h"
#include "Core/Ui/MessageType.h"
#include "Core/Ui/MessengerModel.h"
#include "Platform/Xaml/FrameworkElement.h"

#include <memory>
#include <mutex>
#include <string>

namespace Dravin::Ui {

// Hands messages to the native page that bound itself last. Show may be called from any
// thread; OnShow's handlers run on the caller's.
class Messenger {
public:
    // Null until the first Bind.
    static std::shared_ptr<Messenger> Instance();

    // Makes a new messenger the instance, so the handlers of the previous one are dropped
    // with it; `page` attaches its own handler to the new instance's OnShow.
    static void Bind(const Platform::Xaml::FrameworkElement& page);

    // Logs "Messenger.Show: " and the content (as UntrustedText::ForLog makes it fit for
    // one line), then raises OnShow with the content and type when a bound messenger has
    // handlers.
    static void Show(const std::string& content, MessageType messageType);
    // The same with a title, without the log line.
    static void Show(const std::string& content, const std::string& title, MessageType messageType);

    Architecture::Event::TypedEvent<const MessengerModel&> OnShow;

private:
    // The bound instance when it has handlers to show to.
    static std::shared_ptr<Messenger> receiver();

    static inline std::mutex mutex_;
    static inline std::shared_ptr<Messenger> instance_;
};

}  // namespace Dravin::Ui
