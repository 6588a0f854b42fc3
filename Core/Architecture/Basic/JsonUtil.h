#pragma once

#include "Core/Architecture/Basic/JsonMapper.h"

#include <string>
#include <string_view>

namespace Dravin::Architecture::Basic {

// JSON text of a value and back, as JsonMapper writes and reads it.
class JsonUtil {
public:
    // Compact, keys in declared order.
    template <typename T>
    static std::string ToJson(const T& value) {
        return JsonMapper::ToJson(value).dump();
    }

    // Throws FormatException for text that is not JSON or does not fit T.
    template <typename T>
    static T ToObject(std::string_view text) {
        return JsonMapper::Parse<T>(text);
    }
};

}  // namespace Dravin::Architecture::Basic
