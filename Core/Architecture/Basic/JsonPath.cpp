/*
 * Renders a path by following parent pointers to the root, so every frame and key text must still
 * be alive then.
 */
#include "Core/Architecture/Basic/JsonPath.h"

#include "Core/Architecture/Basic/Exceptions.h"

namespace Dravin::Architecture::Basic {

void JsonPath::append(std::string& out) const {
    if (parent_ == nullptr) return;
    // Parents go first: Key("points"), Index(2), Key("x") from the root gives points[2].x, with no
    // dot before the first key.
    parent_->append(out);
    if (isIndex_) {
        out += '[';
        out += std::to_string(index_);
        out += ']';
        return;
    }
    if (!out.empty()) out += '.';
    out += key_;
}

std::string JsonPath::ToString() const {
    std::string path;
    append(path);
    return path.empty() ? std::string("the JSON document") : "JSON key '" + path + "'";
}

void JsonPath::Fail(std::string_view expected, std::string_view found) const {
    throw FormatException(ToString() + " must hold " + std::string(expected) + ", not " + std::string(found));
}

}  // namespace Dravin::Architecture::Basic
