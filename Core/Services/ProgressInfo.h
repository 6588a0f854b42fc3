#pragma once

#include "Core/Architecture/Basic/JsonField.h"

#include <cstdint>
#include <string>
#include <tuple>

namespace Dravin::Services {

// One progress report of a firmware update, as the updated controller's proxy receives it
// ("updateProgressChanged").
struct ProgressInfo {
    std::int32_t ret = 0;
    std::int32_t progress = 0;
    std::string msg;

    static constexpr auto JsonFields() {
        using Architecture::Basic::JsonField;
        return std::tuple{JsonField("ret", &ProgressInfo::ret), JsonField("progress", &ProgressInfo::progress),
                          JsonField("msg", &ProgressInfo::msg)};
    }
};

}  // namespace Dravin::Services
