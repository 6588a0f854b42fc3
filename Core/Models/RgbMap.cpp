/*
 * Implements a small insertion-ordered map by linear search over a vector.
 */
#include "Core/Models/RgbMap.h"

#include <nlohmann/json.hpp>

#include <algorithm>

namespace Dravin::Models {

// Adding a key may reallocate the vector, so references and pointers from earlier lookups can
// dangle unless Reserve made enough room.
RGB& RgbMap::operator[](std::string_view key) {
    auto it = std::ranges::find(entries_, key, &Entry::first);
    if (it != entries_.end()) return it->second;
    return entries_.emplace_back(std::string(key), RGB()).second;
}

// Unlike operator[], a missing key adds nothing and gives null.
const RGB* RgbMap::Find(std::string_view key) const {
    auto it = std::ranges::find(entries_, key, &Entry::first);
    return it == entries_.end() ? nullptr : &it->second;
}

void to_json(nlohmann::ordered_json& json, const RgbMap& map) {
    json = nlohmann::ordered_json::object();
    for (const auto& [key, rgb] : map) json[key] = rgb;
}

}  // namespace Dravin::Models
