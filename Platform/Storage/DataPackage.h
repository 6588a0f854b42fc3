#pragma once

#include <optional>
#include <string>

namespace Dravin::Platform::Storage {

// What is put on the clipboard: text only, the one format the application writes.
class DataPackage {
public:
    void SetText(std::string text) { text_ = std::move(text); }
    const std::optional<std::string>& Text() const { return text_; }

private:
    std::optional<std::string> text_;
};

}  // namespace Dravin::Platform::Storage
