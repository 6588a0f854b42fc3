#pragma once

#include "Core/Architecture/Basic/JsonField.h"
#include "Core/Architecture/Basic/JsonMapper.h"

#include <optional>
#include <string>
#include <tuple>

namespace Dravin::Profile::Models {

// The keys a stick sends when it is mapped to a wheel of directions.
struct WheelMapping {
    std::optional<std::string> outline;
    std::optional<std::string> up;
    std::optional<std::string> under;
    std::optional<std::string> left;
    std::optional<std::string> right;

    static constexpr auto JsonFields() {
        using Architecture::Basic::JsonField;
        return std::tuple{JsonField("outline", &WheelMapping::outline), JsonField("up", &WheelMapping::up),
                          JsonField("under", &WheelMapping::under), JsonField("left", &WheelMapping::left),
                          JsonField("right", &WheelMapping::right)};
    }
};

}  // namespace Dravin::Profile::Models
