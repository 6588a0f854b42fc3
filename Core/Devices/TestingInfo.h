#pragma once

#include "Core/Architecture/Basic/JsonField.h"
#include "Core/Devices/TestingMode.h"

#include <tuple>

namespace Dravin::Devices {

// The page's live-input test state; the heartbeat tells the controller whether a test runs.
struct TestingInfo {
    bool isTesting = false;
    Devices::TestingMode testingMode = Devices::TestingMode::Mapped;

    static constexpr auto JsonFields() {
        using Architecture::Basic::JsonField;
        return std::tuple{JsonField("isTesting", &TestingInfo::isTesting),
                          JsonField("testingMode", &TestingInfo::testingMode)};
    }
};

}  // namespace Dravin::Devices
