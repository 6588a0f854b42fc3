#pragma once

#include "App/Frame.h"
#include "Core/Architecture/Event/TypedEvent.h"
#include "Platform/Browser/WindowActivationState.h"

#include <memory>

namespace Dravin::App {

// The application's window; its content is the navigation frame. The page in it brings
// its own window along (the browser's), whose focus changes it reports here. UI thread.
class Window {
public:
    const std::shared_ptr<Frame>& Content() const { return content_; }
    void Content(std::shared_ptr<Frame> frame) { content_ = std::move(frame); }

    // Shows the window and raises Activated with CodeActivated.
    void Activate() {
        visible_ = true;
        Activated.Raise(Platform::Browser::WindowActivationState::CodeActivated);
    }
    bool Visible() const { return visible_; }

    // The page's window gained or lost the focus.
    void RaiseActivated(Platform::Browser::WindowActivationState state) { Activated.Raise(state); }

    Architecture::Event::TypedEvent<Platform::Browser::WindowActivationState> Activated;

private:
    std::shared_ptr<Frame> content_;
    bool visible_ = false;
};

}  // namespace Dravin::App
