/*
 * Builds the environment block for a child process. Withhold adds names to one set shared by the
 * whole process, and the constructor filters environ through it under the same mutex, then appends
 * the caller's variables and makes the pointer array.
 */
#include "Platform/ChildEnvironment.h"

#include <algorithm>
#include <mutex>
#include <set>
#include <string_view>

extern char** environ;

namespace Dravin::Platform {

namespace {

std::mutex withheldMutex;

// Never destroyed: a child may be started while static objects are torn down.
std::set<std::string, std::less<>>& withheld() {
    static auto* names = new std::set<std::string, std::less<>>();
    return *names;
}

// An entry without '=' counts as a name in full.
std::string_view nameOf(std::string_view entry) { return entry.substr(0, entry.find('=')); }

}  // namespace

void ChildEnvironment::Withhold(std::string name) {
    std::lock_guard lock(withheldMutex);
    withheld().insert(std::move(name));
}

ChildEnvironment::ChildEnvironment(const Variables& variables, std::span<const std::string_view> leftOut) {
    {
        std::lock_guard lock(withheldMutex);
        for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
            const auto name = nameOf(*entry);
            const bool replaced = std::any_of(variables.begin(), variables.end(),
                                              [&](const auto& variable) { return variable.first == name; });
            const bool left = std::find(leftOut.begin(), leftOut.end(), name) != leftOut.end();
            if (!replaced && !left && !withheld().contains(name)) entries_.emplace_back(*entry);
        }
    }
    // Not checked against the withheld names, so a caller can still pass one on purpose.
    for (const auto& [name, value] : variables) entries_.push_back(name + "=" + value);
    pointers_.reserve(entries_.size() + 1);
    // Taken only once entries_ is complete: growing the vector moves the strings and could leave
    // earlier pointers dangling.
    for (auto& entry : entries_) pointers_.push_back(entry.data());
    pointers_.push_back(nullptr);
}

}  // namespace Dravin::Platform
