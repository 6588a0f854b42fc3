#pragma once

#include "Core/Architecture/Basic/JsonField.h"

#include <cstdint>
#include <tuple>

namespace Dravin::Devices {

// A controller's firmware-update progress as the page sees it.
struct UpdateInfo {
    bool isUpdate = false;
    std::int32_t updateProgress = 0;

    static constexpr auto JsonFields() {
        using Architecture::Basic::JsonField;
        return std::tuple{JsonField("isUpdate", &UpdateInfo::isUpdate),
                          JsonField("updateProgress", &UpdateInfo::updateProgress)};
    }

    bool operator==(const UpdateInfo&) const = default;
};

}  // namespace Dravin::Devices
