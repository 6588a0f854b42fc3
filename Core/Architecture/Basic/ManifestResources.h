#pragma once

#include <optional>
#include <string_view>

namespace Dravin::Architecture::Basic {

// The files compiled into the program as named resources (dravin_embed_resources in the
// build defines this, with the list of files).
class ManifestResources {
public:
    // The bytes of the resource of that exact name, as long as the process; none when the
    // program holds no such resource.
    static std::optional<std::string_view> Find(std::string_view name);
};

}  // namespace Dravin::Architecture::Basic
