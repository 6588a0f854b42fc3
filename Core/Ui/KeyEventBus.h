#pragma once

#include "Core/Ui/KeyArgs.h"
#include "Core/Ui/KeyEventType.h"
#include "Core/Ui/Subscript.h"
#include "Platform/Input/VirtualKey.h"
#include "Platform/Xaml/FrameworkElement.h"

#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace Dravin::Ui {

// Key callbacks of the elements of native pages, and the keys held down. The tables exist
// once for the process and belong to the UI thread, where the platform raises key and
// element events; they take no lock.
class KeyEventBus {
public:
    // Appends the callback to those of `eventType` and clears the owner's registrations
    // when it unloads (one more unload handler on every call).
    static void On(KeyEventType eventType, std::function<bool(KeyArgs&)> callback,
                   const std::shared_ptr<Platform::Xaml::FrameworkElement>& eventOnwer);

    // Records the key and calls the callbacks of `eventType` from the last registered to
    // the first, stopping at the first that answers false; true when none did. A type that
    // never had a registration records nothing.
    static bool Emit(KeyEventType eventType, KeyArgs& args);

    // Removes every registration of `eventOnwer` for `eventType`. Throws
    // KeyNotFoundException when the type never had a registration.
    static void Off(KeyEventType eventType, const Platform::Xaml::FrameworkElement& eventOnwer);

    // The keys held down, in the order they went down.
    static const std::vector<Platform::Input::VirtualKey>& GetPressingKeys() { return pressingKeys_; }

private:
    // Any element leaving its page ends every hold: its key-up may never come.
    static void EventOnwer_Unloaded(Platform::Xaml::FrameworkElement& element);
    static void record(KeyEventType eventType, Platform::Input::VirtualKey key);

    static inline std::map<KeyEventType, std::vector<Subscript>> eventEntries_;
    static inline std::vector<Platform::Input::VirtualKey> pressingKeys_;
};

}  // namespace Dravin::Ui
