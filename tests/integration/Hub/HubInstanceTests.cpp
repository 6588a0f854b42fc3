#include "Core/Architecture/Event/EventBus.h"
#include "Core/Models/WebMessage.h"
#include "Core/Services/AppService.h"
#include "fixtures/PageGreeting.h"
#include "fixtures/TempFolder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

using Dravin::Architecture::Async::Task;
using Dravin::Architecture::Event::EType;
using Dravin::Architecture::Event::EventBus;
using Dravin::Services::AppService;

// The process hub keeps its settings in the local folder: a temporary one, set before
// main so no other thread reads the environment meanwhile.
const Dravin::Testing::LocalDataFolder localFolder;

TEST(AppServiceInstance, ThreadsAskingAtOnceGetOneHubWithOneSetOfServices) {
    constexpr int threads = 8;
    std::atomic<int> ready{0};
    std::vector<AppService*> hubs(threads);
    std::vector<std::thread> askers;
    for (int i = 0; i < threads; ++i) {
        askers.emplace_back([&, i] {
            ++ready;
            while (ready.load() < threads) std::this_thread::yield();
            hubs[i] = &AppService::Instance();
        });
    }
    for (auto& asker : askers) asker.join();
    for (auto* hub : hubs) EXPECT_EQ(hub, hubs[0]);

    AppService& hub = *hubs[0];
    EXPECT_EQ(hub.MessageService()->SettingServices(), hub.SettingServices());

    // One hub, so one subscriber of each: one detection notice and one page message
    // each reach the page once.
    std::vector<std::string> sent;
    const auto token = EventBus::SubscribeNotification<Dravin::Models::WebMessage>(
        EType::SendMessageToWeb, [&](const Dravin::Models::WebMessage& message) {
            sent.push_back(message.action);
            return Task<>::CompletedTask();
        });
    hub.AppFocused(true);
    EventBus::NotifyAsync(EType::XinputDetecionIssueFound, std::string()).Get();
    EventBus::NotifyAsync(EType::WebMessageReceived, Dravin::Testing::GreetingMessage()).Get();
    EventBus::UnsubscribeNotification(EType::SendMessageToWeb, token);
    EXPECT_EQ(sent, (std::vector<std::string>{"promptMsg", "helloFromBackend"}));
}

}  // namespace
