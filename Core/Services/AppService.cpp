/*
 * Builds the service hub, starts its work and carries window state to the services and the page.
 * Create must finish before Init, because the detection subscription needs a hub already owned by
 * a shared_ptr. A focus change passes through SetFocusState to the page; a detection notice
 * prompts at once when focused, or else waits in a flag for the next activation. Callbacks that
 * may outlive the hub hold weak pointers or only the service they need.
 */
#include "Core/Services/AppService.h"

#include "Core/Architecture/Event/EventBus.h"
#include "Core/Architecture/Logger/Log.h"
#include "Core/Profile/CommandQueue.h"

#include <atomic>
#include <chrono>
#include <exception>
#include <functional>
#include <mutex>
#include <string>

namespace Dravin::Services {

using Architecture::Async::Task;
using Architecture::Event::EType;
using Architecture::Event::EventBus;
using Architecture::Event::EventBusMediator;
using Architecture::Logger::Log;

namespace {
constexpr auto XInputStartDelay = std::chrono::milliseconds(500);
constexpr auto ActivationWatchInterval = std::chrono::seconds(1);
const std::string ResumingTips = "ResumingTips";
}  // namespace

AppService& AppService::Instance() {
    // A function-local static: built once even when several threads ask at once.
    static const auto* hub = [] {
        // The process's command queue reads the hub's focus once the hub is made, never while
        // it is being built: until then the window counts as unfocused.
        static std::atomic<const AppService*> made{nullptr};
        // The queue is made before the hub because the device service's constructor already
        // subscribes to CommandQueue::Instance().
        Profile::CommandQueue::MakeInstance([] {
            const AppService* focusOf = made.load();
            return focusOf != nullptr && focusOf->AppFocused();
        });
        // Neither the pointer nor the shared_ptr it leads to is deleted, so no destructor of the
        // hub runs at process exit.
        auto* created = new std::shared_ptr<AppService>(Create());
        made.store(created->get());
        return created;
    }();
    return **hub;
}

// Members are built in declaration order, so the message service receives finished settings and
// device services. The device and XInput services get *this while later members, such as
// entrance_, do not exist yet; their constructors may keep the reference but must not call through
// it.
AppService::AppService(Factories factories)
    : settingServices_(factories.settingServices ? factories.settingServices()
                                                 : std::make_shared<Services::SettingServices>()),
      deviceService_(factories.deviceService ? factories.deviceService(*this)
                                             : std::make_shared<Services::DeviceService>(*this)),
      messageService_(factories.messageService ? factories.messageService(settingServices_, deviceService_)
                                               : WebMessageService::Create(settingServices_, deviceService_)),
      xinputDeviceService_(factories.xinputDeviceService ? factories.xinputDeviceService(*this)
                                                         : std::make_shared<Services::XInputDeviceService>(*this)) {}

std::shared_ptr<AppService> AppService::Create(Factories factories) {
    // The constructor is private, so make_shared cannot reach it.
    auto hub = std::shared_ptr<AppService>(new AppService(std::move(factories)));
    // A strong pointer here would keep the hub alive through its own subscription, and the
    // destructor that unsubscribes would never run.
    std::weak_ptr<AppService> weak = hub;
    hub->xinputIssueFound_ = EventBusMediator::SubscribeNotification<std::string>(
        EventBus::GetEventName(EType::XinputDetecionIssueFound), [weak](const std::string&) -> Task<> {
            auto self = weak.lock();
            return self ? self->OnXinputDetecionIssueFound() : Task<>::CompletedTask();
        });
    return hub;
}

AppService::~AppService() {
    EventBusMediator::UnsubscribeNotification(EventBus::GetEventName(EType::XinputDetecionIssueFound),
                                              xinputIssueFound_);
    if (activationTimer_) activationTimer_->Stop();
}

void AppService::Init() {
    deviceService_->Init();
    SetFocusState(AppFocused());
    // Captures the XInput service and not the hub, so the delayed start needs nothing else from
    // the hub.
    auto started = Task<>::Run([xinput = xinputDeviceService_] { return startXInputLater(xinput); });
    (void)started;  // nobody waits: a failure goes to the unobserved-failure handler
}

// The pointer is taken by value: the coroutine's frame then owns a share and keeps the service
// alive through the delay.
Task<> AppService::startXInputLater(std::shared_ptr<Services::XInputDeviceService> xinput) {
    auto delay = Task<>::Delay(XInputStartDelay);
    co_await delay;
    xinput->Init();
}

namespace {

std::mutex unhandledFailureMutex;
std::function<void(std::exception_ptr)> unhandledFailureHandler;

}  // namespace

void AppService::SetUnhandledFailureHandler(std::function<void(std::exception_ptr)> handler) {
    std::lock_guard lock(unhandledFailureMutex);
    unhandledFailureHandler = std::move(handler);
}

void AppService::SetFocusState(bool focused) {
    auto running = setFocusState(focused);
    std::function<void(std::exception_ptr)> handler;
    {
        std::lock_guard lock(unhandledFailureMutex);
        // The handler is copied under the lock and called outside it, so it can itself call
        // SetUnhandledFailureHandler without a deadlock.
        handler = unhandledFailureHandler;
    }
    if (!handler) return;
    running.State()->OnCompleted([running, handler = std::move(handler)] {
        if (!running.IsFaulted()) return;
        // Marked before the handler runs, so the same failure does not go to the
        // unobserved-failure handler too.
        running.State()->MarkObserved();
        handler(running.State()->Failure());
    });
}

Task<> AppService::setFocusState(bool focused) {
    // Keeps the hub alive across the waits, since the coroutine itself holds only a raw this.
    auto self = shared_from_this();
    // Stored before the first wait, so the timers see the new focus even while the page is still
    // being told.
    appFocused_.store(focused);
    Log::Information(focused ? "App Activated!" : "App Deactivated...");
    auto dispatched = dispatchService_.Dispatch("setFocusStatus", focused);
    co_await dispatched;
    // On deactivation the left side is false and the pending prompt stays. On activation exchange
    // takes it, so one notice gives one prompt, however many activations follow.
    if (focused && pendingResumePrompt_.exchange(false)) {
        auto prompted = EventBus::NotifyAsync(EType::PromptMsg, ResumingTips);
        co_await prompted;
    }
}

Task<> AppService::OnXinputDetecionIssueFound() {
    if (appFocused_.load()) return EventBus::NotifyAsync(EType::PromptMsg, ResumingTips);
    pendingResumePrompt_.store(true);
    return Task<>::CompletedTask();
}

Task<> AppService::SendMsgToWeb(const std::string& action, Architecture::Event::Object payload) const {
    return messageService_->SendMsgToWeb(action, std::move(payload));
}

Task<> AppService::ReqSyncProfile() const { return messageService_->ReqSyncProfile(); }

void AppService::RaiseKeyChanged(const Models::KeyStateArgs& args) const { messageService_->RaiseKeyChanged(args); }

std::shared_ptr<Platform::AppModel::CoreDispatcher> AppService::WindowDispatcher() const {
    const auto page = Entrance();
    return page ? page->Dispatcher() : nullptr;
}

void AppService::BindWindow(std::shared_ptr<IHostPage> page) {
    entrance_.store(page);
    // Binding again must stop the former timer, or both could tick.
    if (activationTimer_) activationTimer_->Stop();
    activationTimer_ = Platform::AppModel::DispatcherTimer::Create(page->Dispatcher());
    activationTimer_->Interval(ActivationWatchInterval);
    // The hub owns the timer and the timer owns this callback, so a strong pointer would form a
    // cycle.
    activationTimer_->Tick.Add([weak = weak_from_this()] {
        if (auto self = weak.lock()) self->Timer_Tick();
    });
    activationTimer_->Start();
    const auto mode = page->ActivationMode();
    lastActivationMode_ = mode;
    Log::Information("App activation mode: {0}", ToString(mode));
}

void AppService::Timer_Tick() {
    const auto page = Entrance();
    if (!page) return;
    const auto mode = page->ActivationMode();
    // The mode recorded at binding is the starting point, so a tick logs only when the mode
    // differs from the last one seen.
    if (lastActivationMode_ == mode) return;
    lastActivationMode_ = mode;
    Log::Information("App activation mode changed: {0}", ToString(mode));
}

}  // namespace Dravin::Services
