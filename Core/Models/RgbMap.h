#pragma once

#include "Core/Models/RGB.h"

#include <nlohmann/json_fwd.hpp>

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace Dravin::Models {

// Colours by light-zone key ("rgb0", "rgb1", ...) in the order the keys were first set;
// the page reads them in that order, which a sorted map would break (rgb10 before rgb2).
class RgbMap {
public:
    using Entry = std::pair<std::string, RGB>;

    // The colour under `key`, added at the end (black) when the key is new.
    RGB& operator[](std::string_view key);
    const RGB* Find(std::string_view key) const;
    // Room for `count` zones, so that filling a map of known size allocates once.
    void Reserve(std::size_t count) { entries_.reserve(count); }

    std::size_t Count() const { return entries_.size(); }
    std::vector<Entry>::const_iterator begin() const { return entries_.begin(); }
    std::vector<Entry>::const_iterator end() const { return entries_.end(); }

    bool operator==(const RgbMap&) const = default;

private:
    std::vector<Entry> entries_;
};

// An object with one key per zone, in insertion order.
void to_json(nlohmann::ordered_json& json, const RgbMap& map);

}  // namespace Dravin::Models
