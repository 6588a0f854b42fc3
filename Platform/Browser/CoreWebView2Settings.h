/*
 * Stores the browser settings and reports real changes to one handler. Each public setter passes
 * its field and name to the private set template, which compares, stores and then notifies. There
 * is no locking, so calls must stay on one thread.
 */
#pragma once

#include "Platform/Browser/CoreWebView2PdfToolbarItems.h"

#include <functional>
#include <string_view>

namespace Dravin::Platform::Browser {

// The browser settings. Each value is kept; the browser applies those it has a switch
// for (scripts on or off; developer tools gate OpenDevToolsWindow) and only records the
// others. Used on the UI thread.
class CoreWebView2Settings {
public:
    // Told the name of each setting whose value changed.
    using ChangedHandler = std::function<void(std::string_view name)>;
    // Replaces the previous handler; an empty one turns notification off. Values set earlier are
    // not replayed, so a new handler's owner has to read them itself.
    void SetChangedHandler(ChangedHandler handler) { changed_ = std::move(handler); }

    bool AreDevToolsEnabled() const { return areDevToolsEnabled_; }
    void AreDevToolsEnabled(bool value) { set(areDevToolsEnabled_, value, "AreDevToolsEnabled"); }
    bool IsGeneralAutofillEnabled() const { return isGeneralAutofillEnabled_; }
    void IsGeneralAutofillEnabled(bool value) { set(isGeneralAutofillEnabled_, value, "IsGeneralAutofillEnabled"); }
    bool IsPasswordAutosaveEnabled() const { return isPasswordAutosaveEnabled_; }
    void IsPasswordAutosaveEnabled(bool value) { set(isPasswordAutosaveEnabled_, value, "IsPasswordAutosaveEnabled"); }
    bool IsStatusBarEnabled() const { return isStatusBarEnabled_; }
    void IsStatusBarEnabled(bool value) { set(isStatusBarEnabled_, value, "IsStatusBarEnabled"); }
    CoreWebView2PdfToolbarItems HiddenPdfToolbarItems() const { return hiddenPdfToolbarItems_; }
    // Replaces the whole set of flags: Save (1) followed by Print (2) leaves 2, and hiding both
    // takes the value 3 in one call.
    void HiddenPdfToolbarItems(CoreWebView2PdfToolbarItems value) {
        set(hiddenPdfToolbarItems_, value, "HiddenPdfToolbarItems");
    }
    bool IsScriptEnabled() const { return isScriptEnabled_; }
    void IsScriptEnabled(bool value) { set(isScriptEnabled_, value, "IsScriptEnabled"); }
    bool AreDefaultContextMenusEnabled() const { return areDefaultContextMenusEnabled_; }
    void AreDefaultContextMenusEnabled(bool value) {
        set(areDefaultContextMenusEnabled_, value, "AreDefaultContextMenusEnabled");
    }

private:
    template <typename T>
    void set(T& member, T value, std::string_view name) {
        // Setting IsScriptEnabled to false twice from its default of true notifies once.
        if (member == value) return;
        member = value;
        // Called after the store, so a handler that reads the setting sees the new value.
        if (changed_) changed_(name);
    }

    ChangedHandler changed_;
    bool areDevToolsEnabled_ = true;
    bool isGeneralAutofillEnabled_ = true;
    bool isPasswordAutosaveEnabled_ = false;
    bool isStatusBarEnabled_ = true;
    CoreWebView2PdfToolbarItems hiddenPdfToolbarItems_ = CoreWebView2PdfToolbarItems::None;
    bool isScriptEnabled_ = true;
    bool areDefaultContextMenusEnabled_ = true;
};

}  // namespace Dravin::Platform::Browser
