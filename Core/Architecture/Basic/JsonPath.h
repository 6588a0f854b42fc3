#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace Dravin::Architecture::Basic {

// Where a value sits in the JSON document being read ("BasicInfo.motor.leftMotor",
// "points[2].x"), kept as a chain of stack frames and rendered only when reading fails.
class JsonPath {
public:
    JsonPath() = default;

    JsonPath Key(std::string_view key) const noexcept { return JsonPath(this, key, 0, false); }
    JsonPath Index(std::size_t index) const noexcept { return JsonPath(this, {}, index, true); }

    // "the JSON document" at the root.
    std::string ToString() const;

    // Throws FormatException: the value here is not what the member needs.
    [[noreturn]] void Fail(std::string_view expected, std::string_view found) const;

private:
    JsonPath(const JsonPath* parent, std::string_view key, std::size_t index, bool isIndex) noexcept
        : parent_(parent), key_(key), index_(index), isIndex_(isIndex) {}

    void append(std::string& out) const;

    const JsonPath* parent_ = nullptr;
    std::string_view key_;
    std::size_t index_ = 0;
    bool isIndex_ = false;
};

}  // namespace Dravin::Architecture::Basic
