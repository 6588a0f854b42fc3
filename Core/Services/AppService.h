#pragma once

#include "Core/Architecture/Async/Task.h"
#include "Core/Architecture/Event/EventBusMediator.h"
#include "Core/Devices/DispatchService.h"
#include "Core/Devices/IApplicationLink.h"
#include "Core/Services/DeviceService.h"
#include "Core/Services/IHostPage.h"
#include "Core/Services/SettingServices.h"
#include "Core/Services/WebMessageService.h"
#include "Core/Services/XInputDeviceService.h"
#include "Platform/AppModel/CoreWindowActivationMode.h"
#include "Platform/AppModel/DispatcherTimer.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

namespace Dravin::Services {

// The service hub: creates and owns the settings, the device service, the web bridge and
// the XInput service for the life of the process; keeps the focus flag that the device
// layer's timers obey; holds the host page; starts discovery on the page's first
// greeting; turns the XInput detection notice into the "ResumingTips" prompt; logs the
// window's activation mode. The device proxies reach it through the port it implements,
// which it hands to its device service.
//
// No constructor run while the hub is built may call Instance(): it is being built.
class AppService final : public Devices::IApplicationLink, public std::enable_shared_from_this<AppService> {
public:
    // How the hub makes its services, in this order; an empty member makes the real one.
    struct Factories {
        std::function<std::shared_ptr<Services::SettingServices>()> settingServices;
        // Given the hub, as the port its proxies reach the application through.
        std::function<std::shared_ptr<Services::DeviceService>(Devices::IApplicationLink&)> deviceService;
        std::function<std::shared_ptr<Services::WebMessageService>(std::shared_ptr<Services::SettingServices>,
                                                                   std::shared_ptr<Services::DeviceService>)>
            messageService;
        // Given the hub, as the port it tells the page through.
        std::function<std::shared_ptr<Services::XInputDeviceService>(Devices::IApplicationLink&)> xinputDeviceService;
    };

    // The process's hub, made at the first call (once, whichever threads ask) and never
    // destroyed.
    static AppService& Instance();

    // A hub of its own (tests); its subscriptions end with it.
    static std::shared_ptr<AppService> Create(Factories factories = {});
    ~AppService() override;
    AppService(const AppService&) = delete;
    AppService& operator=(const AppService&) = delete;

    // Starts discovery, applies the focus state and, 500 ms later on a pool thread, the
    // XInput watch. Called once, on the UI thread. A failure of the device service's Init
    // reaches the caller.
    void Init();

    // Records the window's activation and tells the page ("setFocusStatus"); delivers a
    // pending "ResumingTips" on activation. Returns at its first wait; a later failure
    // goes to the unhandled-failure handler, or without one to the unobserved-failure
    // handler. UI thread.
    void SetFocusState(bool focused);

    // Where failures of the hub's work that nobody waits for go: the application's
    // handler of unhandled failures. Process-wide; null removes it.
    static void SetUnhandledFailureHandler(std::function<void(std::exception_ptr)> handler);

    // Keeps the host page and starts the 1 s activation-mode watch, which only logs.
    void BindWindow(std::shared_ptr<IHostPage> page);
    void Timer_Tick();

    // Read by the device layer's timers on pool threads.
    bool AppFocused() const override { return appFocused_.load(); }
    void AppFocused(bool focused) { appFocused_.store(focused); }
    std::uint32_t UpdatingDeviceId() const { return updatingDeviceId_.load(); }
    void UpdatingDeviceId(std::uint32_t deviceId) { updatingDeviceId_.store(deviceId); }

    const std::shared_ptr<Services::SettingServices>& SettingServices() const { return settingServices_; }
    const std::shared_ptr<Services::DeviceService>& DeviceService() const { return deviceService_; }
    const std::shared_ptr<Services::WebMessageService>& MessageService() const { return messageService_; }
    const std::shared_ptr<Services::XInputDeviceService>& XInputDeviceService() const { return xinputDeviceService_; }
    // Null until BindWindow.
    std::shared_ptr<IHostPage> Entrance() const { return entrance_.load(); }

    // The rest of the proxies' port: the page through the bridge, and the host page's window.
    Architecture::Async::Task<> SendMsgToWeb(const std::string& action,
                                             Architecture::Event::Object payload) const override;
    Architecture::Async::Task<> ReqSyncProfile() const override;
    void RaiseKeyChanged(const Models::KeyStateArgs& args) const override;
    std::shared_ptr<Platform::AppModel::CoreDispatcher> WindowDispatcher() const override;

private:
    explicit AppService(Factories factories);

    Architecture::Async::Task<> setFocusState(bool focused);
    Architecture::Async::Task<> OnXinputDetecionIssueFound();
    static Architecture::Async::Task<> startXInputLater(std::shared_ptr<Services::XInputDeviceService> xinput);

    std::atomic<bool> appFocused_{false};
    std::atomic<std::uint32_t> updatingDeviceId_{0};
    std::shared_ptr<Services::SettingServices> settingServices_;
    std::shared_ptr<Services::DeviceService> deviceService_;
    std::shared_ptr<Services::WebMessageService> messageService_;
    std::shared_ptr<Services::XInputDeviceService> xinputDeviceService_;
    Services::DispatchService dispatchService_;
    std::atomic<std::shared_ptr<IHostPage>> entrance_;

    // Set by a detection notice while the window is not activated, taken by the next
    // activation. Set on the notice's thread, taken on the UI thread.
    std::atomic<bool> pendingResumePrompt_{false};
    // The watch's state; UI thread only.
    std::optional<Platform::AppModel::CoreWindowActivationMode> lastActivationMode_;
    std::shared_ptr<Platform::AppModel::DispatcherTimer> activationTimer_;

    Architecture::Event::SubscriptionToken xinputIssueFound_ = 0;
};

}  // namespace Dravin::Services
