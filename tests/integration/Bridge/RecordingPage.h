#pragma once

#include "Core/Architecture/Event/EType.h"
#include "Core/Architecture/Event/EventBusMediator.h"
#include "Platform/AppModel/CoreDispatcher.h"

#include <nlohmann/json.hpp>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace Dravin::Testing {

// Stands where the host page will: subscribes the notifications the bridge publishes
// for the page and records each, in order, with the payload as JSON.
class RecordingPage {
public:
    struct Call {
        // "sendFromBackend" or "dispatch" for the page functions; else the notification's
        // name ("OpenDevTool", "SwitchTheme", "switchDeveloperMode").
        std::string function;
        std::string action;
        nlohmann::ordered_json payload;
        bool onUiThread = false;
    };

    explicit RecordingPage(std::shared_ptr<Platform::AppModel::CoreDispatcher> dispatcher);
    ~RecordingPage();
    RecordingPage(const RecordingPage&) = delete;
    RecordingPage& operator=(const RecordingPage&) = delete;

    std::vector<Call> Calls() const;
    // The page-function calls only, as "function(action,payload)" with compact JSON.
    std::vector<std::string> Script() const;
    void Clear();

private:
    void record(Call call);

    std::shared_ptr<Platform::AppModel::CoreDispatcher> dispatcher_;
    std::vector<std::pair<Architecture::Event::EType, Architecture::Event::SubscriptionToken>> tokens_;
    mutable std::mutex mutex_;
    std::vector<Call> calls_;
};

}  // namespace Dravin::Testing
