/*
 * Passes a message to the handlers of the messenger bound last. Both Show overloads get it through
 * receiver, build a model and raise OnShow; without a bound messenger or a handler the message is
 * dropped.
 */
#include "Core/Ui/Messenger.h"

#include "Core/Architecture/Logger/LogHelper.h"
#include "Core/Architecture/Logger/UntrustedText.h"

namespace Dravin::Ui {

std::shared_ptr<Messenger> Messenger::Instance() {
    std::lock_guard lock(mutex_);
    return instance_;
}

void Messenger::Bind(const Platform::Xaml::FrameworkElement&) {
    auto messenger = std::make_shared<Messenger>();
    std::lock_guard lock(mutex_);
    instance_ = std::move(messenger);
}

void Messenger::Show(const std::string& content, MessageType messageType) {
    // Callers may pass text from outside: one bounded line whatever it holds.
    Architecture::Logger::LogHelper::Info("Messenger.Show: {0}", Architecture::Logger::UntrustedText::ForLog(content));
    const auto messenger = receiver();
    if (!messenger) return;
    MessengerModel model;
    model.Content(content);
    model.Type(messageType);
    messenger->OnShow.Raise(model);
}

void Messenger::Show(const std::string& content, const std::string& title, MessageType messageType) {
    const auto messenger = receiver();
    if (!messenger) return;
    const MessengerModel model(content, title, messageType);
    messenger->OnShow.Raise(model);
}

// Works on a shared copy, so the mutex is free while handlers run and they may call Bind or Show;
// the copy keeps the messenger alive if Bind replaces it meanwhile.
std::shared_ptr<Messenger> Messenger::receiver() {
    auto messenger = Instance();
    return messenger && messenger->OnShow.HasHandlers() ? messenger : nullptr;
}

}  // namespace Dravin::Ui
