#pragma once

#include "Core/Architecture/Async/Task.h"

#include <algorithm>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace Dravin::Platform::Storage {

// What the clipboard held when it was read: the formats it offers and a reader of its
// text.
class DataPackageView {
public:
    using TextReader = std::function<Architecture::Async::Task<std::string>()>;

    DataPackageView(std::vector<std::string> formats, TextReader readText)
        : formats_(std::move(formats)), readText_(std::move(readText)) {}

    // Whether the clipboard offers `format` (StandardDataFormats).
    bool Contains(std::string_view format) const {
        return std::find(formats_.begin(), formats_.end(), format) != formats_.end();
    }
    const std::vector<std::string>& AvailableFormats() const { return formats_; }

    // The text; fails with ClipboardException when the clipboard offers no text.
    Architecture::Async::Task<std::string> GetTextAsync() const { return readText_(); }

private:
    std::vector<std::string> formats_;
    TextReader readText_;
};

}  // namespace Dravin::Platform::Storage
