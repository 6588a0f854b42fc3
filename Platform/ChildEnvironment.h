#pragma once

#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace Dravin::Platform {

// The environment of a program that this one starts: this process's own, less the
// variables withheld from every child (the secrets this program reads from its
// environment), with some variables set on top. Build it just before the start; it holds
// the texts that its pointers point into.
class ChildEnvironment {
public:
    using Variables = std::vector<std::pair<std::string, std::string>>;

    // Keeps the variable `name` out of the environment of every child started from now
    // on. Any thread.
    static void Withhold(std::string name);

    // This process's environment as it is now, less the withheld variables and those named
    // in `leftOut`, with each of `variables` (name, value) set in place of one of the same
    // name.
    explicit ChildEnvironment(const Variables& variables = {}, std::span<const std::string_view> leftOut = {});
    ChildEnvironment(const ChildEnvironment&) = delete;
    ChildEnvironment& operator=(const ChildEnvironment&) = delete;

    // "NAME=value" each, in this process's order, the variables set last.
    const std::vector<std::string>& Entries() const noexcept { return entries_; }

    // The null-ended array that posix_spawn takes; valid while this object lives.
    char* const* Pointers() const noexcept { return pointers_.data(); }

private:
    std::vector<std::string> entries_;
    std::vector<char*> pointers_;
};

}  // namespace Dravin::Platform
