/*
 * Keeps a list of callbacks for each key event type and tracks which keys are down. On appends an
 * entry and hooks the owner's unload, Emit walks a copy of the list from the newest entry, and Off
 * or the unload handler takes an owner's entries out again.
 */
#include "Core/Ui/KeyEventBus.h"

#include "Core/Architecture/Basic/Exceptions.h"

#include <fmt/format.h>

#include <algorithm>
#include <string>

namespace Dravin::Ui {

namespace {

// An owner that is already destroyed locks to null and so matches no element.
bool ownedBy(const Subscript& subscript, const Platform::Xaml::FrameworkElement& element) {
    return subscript.Onwer.lock().get() == &element;
}

std::string keyEventTypeName(KeyEventType eventType) {
    switch (eventType) {
    case KeyEventType::KeyDown:
        return "KeyDown";
    case KeyEventType::KeyUp:
        return "KeyUp";
    }
    // Reached only by a value outside the enumerators, which is then shown as its number.
    return std::to_string(static_cast<std::int32_t>(eventType));
}

}  // namespace

void KeyEventBus::On(KeyEventType eventType, std::function<bool(KeyArgs&)> callback,
                     const std::shared_ptr<Platform::Xaml::FrameworkElement>& eventOnwer) {
    if (!eventOnwer) {
        throw Architecture::Basic::ArgumentException("KeyEventBus.On needs the element that owns the callback",
                                                     "eventOnwer");
    }
    // The map entry outlives its callbacks: once Off has emptied the list, Emit still records keys
    // of this type and Off no longer throws for it.
    eventEntries_[eventType].push_back(Subscript{eventOnwer, std::move(callback)});
    eventOnwer->Unloaded.Add(&KeyEventBus::EventOnwer_Unloaded);
}

bool KeyEventBus::Emit(KeyEventType eventType, KeyArgs& args) {
    const auto entry = eventEntries_.find(eventType);
    if (entry == eventEntries_.end()) return true;
    // Recorded before the callbacks run, so that they already find this key in GetPressingKeys, or
    // no longer find it on key-up.
    record(eventType, args.VirtualKey);
    // A copy: a callback may register or remove callbacks.
    const std::vector<Subscript> subscripts = entry->second;
    for (auto subscript = subscripts.rbegin(); subscript != subscripts.rend(); ++subscript) {
        if (subscript->Callback && !subscript->Callback(args)) return false;
    }
    return true;
}

void KeyEventBus::Off(KeyEventType eventType, const Platform::Xaml::FrameworkElement& eventOnwer) {
    const auto entry = eventEntries_.find(eventType);
    if (entry == eventEntries_.end()) {
        throw Architecture::Basic::KeyNotFoundException(
            fmt::format("KeyEventBus.Off: no callback was ever registered for {}", keyEventTypeName(eventType)));
    }
    std::erase_if(entry->second, [&](const Subscript& subscript) { return ownedBy(subscript, eventOnwer); });
}

void KeyEventBus::EventOnwer_Unloaded(Platform::Xaml::FrameworkElement& element) {
    pressingKeys_.clear();
    // Off erases from the lists and never from the map, so this loop stays valid while it runs.
    for (const auto& [eventType, subscripts] : eventEntries_) {
        if (std::ranges::any_of(subscripts, [&](const Subscript& subscript) { return ownedBy(subscript, element); })) {
            Off(eventType, element);
        }
    }
}

void KeyEventBus::record(KeyEventType eventType, Platform::Input::VirtualKey key) {
    if (eventType == KeyEventType::KeyDown) {
        // A held key can repeat its key-down; it keeps its one place in the list.
        if (std::ranges::find(pressingKeys_, key) == pressingKeys_.end()) pressingKeys_.push_back(key);
    } else if (eventType == KeyEventType::KeyUp) {
        std::erase(pressingKeys_, key);
    }
}

}  // namespace Dravin::Ui
