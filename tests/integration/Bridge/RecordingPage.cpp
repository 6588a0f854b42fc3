/*
 * Listens on the global event bus in place of a page and stores what arrives. The constructor
 * subscribes one handler per notification type, each handler passes a Call to record(), and tests
 * read the list through Calls() or Script(). The handlers capture this, so the object must stay at
 * its address and unsubscribe before it dies.
 */
#include "RecordingPage.h"

#include "Core/Architecture/Event/EventBus.h"
#include "Core/Models/WebMessage.h"

namespace Dravin::Testing {

using Architecture::Async::Task;
using Architecture::Event::EType;
using Architecture::Event::EventBus;
using Architecture::Event::Object;

RecordingPage::RecordingPage(std::shared_ptr<Platform::AppModel::CoreDispatcher> dispatcher)
    : dispatcher_(std::move(dispatcher)) {
    for (const auto& [type, function] :
         {std::pair{EType::SendMessageToWeb, "sendFromBackend"}, std::pair{EType::Dispatch, "dispatch"}}) {
        // An owned string, so the handler can keep its copy after the loop ends.
        const std::string name = function;
        tokens_.emplace_back(type, EventBus::SubscribeNotification<Models::WebMessage>(
                                       type, [this, name](const Models::WebMessage& message) {
                                           record({name, message.action, message.payload.ToJson()});
                                           return Task<>::CompletedTask();
                                       }));
    }
    for (const EType type : {EType::OpenDevTool, EType::SwitchTheme, EType::switchDeveloperMode}) {
        const std::string name = Architecture::Event::ToString(type);
        tokens_.emplace_back(type, EventBus::SubscribeNotification<Object>(type, [this, name](const Object& payload) {
                                 record({name, "", payload.ToJson()});
                                 return Task<>::CompletedTask();
                             }));
    }
}

RecordingPage::~RecordingPage() {
    // Unsubscribing takes the type along with the token, which is why both are stored.
    for (const auto& [type, token] : tokens_) EventBus::UnsubscribeNotification(type, token);
}

void RecordingPage::record(Call call) {
    // Asked here, on the thread that runs the handler, since a later check would describe the
    // reader's thread.
    call.onUiThread = dispatcher_->HasThreadAccess();
    std::lock_guard lock(mutex_);
    calls_.push_back(std::move(call));
}

std::vector<RecordingPage::Call> RecordingPage::Calls() const {
    std::lock_guard lock(mutex_);
    return calls_;
}

std::vector<std::string> RecordingPage::Script() const {
    std::vector<std::string> script;
    for (const auto& call : Calls()) {
        if (call.function != "sendFromBackend" && call.function != "dispatch") continue;
        // A null payload is left out with its comma: action "a" gives dispatch(a), and with
        // payload {"k":1} it gives dispatch(a,{"k":1}).
        script.push_back(call.function + "(" + call.action + (call.payload.is_null() ? "" : "," + call.payload.dump()) +
                         ")");
    }
    return script;
}

void RecordingPage::Clear() {
    std::lock_guard lock(mutex_);
    calls_.clear();
}

}  // namespace Dravin::Testing
