#pragma once

#include "Core/Architecture/Basic/JsonField.h"
#include "Core/Architecture/Basic/JsonMapper.h"
#include "Core/Architecture/Event/Object.h"

#include <string>
#include <tuple>

namespace Dravin::Models {

// The payload of "commonReq": a request for one controller's proxy.
struct DeviceRequestModel {
    std::string requestType;
    std::string deviceId;
    // Handed on unchanged: the JSON value the page sent, or null.
    Architecture::Event::Object payload;

    static constexpr auto JsonFields() {
        using Architecture::Basic::JsonField;
        return std::tuple{JsonField("requestType", &DeviceRequestModel::requestType),
                          JsonField("deviceId", &DeviceRequestModel::deviceId),
                          JsonField("payload", &DeviceRequestModel::payload)};
    }
};

}  // namespace Dravin::Models
