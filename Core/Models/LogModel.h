#pragma once

#include "Core/Architecture/Basic/JsonField.h"
#include "Core/Architecture/Basic/JsonMapper.h"

#include <string>
#include <tuple>

namespace Dravin::Models {

// One console line of the page ("webViewLog").
struct LogModel {
    // "debug", "info", "log", "warn" or "error".
    std::string level;
    std::string message;
    // The address of the page that logged.
    std::string url;

    static constexpr auto JsonFields() {
        using Architecture::Basic::JsonField;
        return std::tuple{JsonField("level", &LogModel::level), JsonField("message", &LogModel::message),
                          JsonField("url", &LogModel::url)};
    }
};

}  // namespace Dravin::Models
