/*
 * Drives KeyEventBus by emitting key events and checks which callbacks run, what Emit returns and
 * which keys count as held. Callbacks are registered for an event type together with an owning
 * element, and raising that element's Unloaded event takes them off again. The tables are shared
 * by the whole process, so each case starts from an empty state only because the case before it
 * unloaded its owner.
 */
#include "Core/Architecture/Basic/Exceptions.h"
#include "Core/Ui/KeyEventBus.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace Dravin::Ui {
namespace {

using Platform::Input::VirtualKey;
using Platform::Xaml::FrameworkElement;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

// The bus's tables live for the whole process; ctest runs every test in a process of its
// own, and each test unloads the elements it registered.

constexpr auto down = KeyEventType::KeyDown;
constexpr auto up = KeyEventType::KeyUp;

// Builds fresh arguments for each call, so nothing a callback writes into them carries over to the
// next event.
bool emit(KeyEventType type, VirtualKey key) {
    KeyArgs args;
    args.VirtualKey = key;
    return KeyEventBus::Emit(type, args);
}

void unload(const std::shared_ptr<FrameworkElement>& element) { element->Unloaded.Raise(*element); }

// A callback that notes its name in `calls` and answers `answer`.
std::function<bool(KeyArgs&)> noting(std::vector<std::string>& calls, std::string name, bool answer = true) {
    return [&calls, name = std::move(name), answer](KeyArgs&) {
        calls.push_back(name);
        return answer;
    };
}

TEST(KeyEventBus, RecordsKeysOnlyForATypeThatHasAList) {
    const auto owner = std::make_shared<FrameworkElement>();
    // This has to come before the first On: once a type has a list, the list stays, and the key
    // would be recorded.
    EXPECT_TRUE(emit(down, VirtualKey::GamepadA));
    EXPECT_THAT(KeyEventBus::GetPressingKeys(), IsEmpty());
    EXPECT_THROW(KeyEventBus::Off(up, *owner), Architecture::Basic::KeyNotFoundException);

    std::vector<std::string> calls;
    // The callback answers false so that a failed Off would show in the result of Emit as well as
    // in `calls`.
    KeyEventBus::On(down, noting(calls, "removed", false), owner);
    KeyEventBus::Off(down, *owner);
    // The emptied list still exists: the key is recorded and nothing answers false.
    EXPECT_TRUE(emit(down, VirtualKey::GamepadA));
    EXPECT_THAT(KeyEventBus::GetPressingKeys(), ElementsAre(VirtualKey::GamepadA));
    EXPECT_THAT(calls, IsEmpty());
    unload(owner);
}

// A false from the latest callback keeps the earlier ones from running and becomes the result. In
// the second case "last" answers false, so "first" is not called; in the third both run, and the
// false comes from "first".
TEST(KeyEventBus, CallsTheLatestRegistrationFirstAndStopsAtFalse) {
    struct Case {
        bool firstAnswers;
        bool lastAnswers;
        std::vector<std::string> calls;
        bool result;
    };
    const std::vector<Case> cases{
        {true, true, {"last", "first"}, true},
        {true, false, {"last"}, false},
        {false, true, {"last", "first"}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "first " << c.firstAnswers << ", last " << c.lastAnswers);
        const auto owner = std::make_shared<FrameworkElement>();
        std::vector<std::string> calls;
        KeyEventBus::On(down, noting(calls, "first", c.firstAnswers), owner);
        // An empty callback between the two real ones must neither be called nor change the
        // outcome.
        KeyEventBus::On(down, nullptr, owner);
        KeyEventBus::On(down, noting(calls, "last", c.lastAnswers), owner);
        EXPECT_EQ(emit(down, VirtualKey::GamepadB), c.result);
        EXPECT_EQ(calls, c.calls);
        unload(owner);
    }
}

// A second press of a held key adds nothing, and releasing a key that isn't held changes nothing.
// Pressing A then X and releasing A leaves X.
TEST(KeyEventBus, HoldsEachKeyOnceInTheOrderPressed) {
    struct Step {
        KeyEventType type;
        VirtualKey key;
    };
    struct Case {
        std::string name;
        std::vector<Step> steps;
        std::vector<VirtualKey> held;
    };
    const auto a = VirtualKey::GamepadA;
    const auto x = VirtualKey::GamepadX;
    const std::vector<Case> cases{
        {"pressed twice", {{down, a}, {down, a}}, {a}},
        {"pressing order", {{down, x}, {down, a}}, {x, a}},
        {"released", {{down, a}, {down, x}, {up, a}}, {x}},
        {"released without a press", {{down, x}, {up, a}}, {x}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto owner = std::make_shared<FrameworkElement>();
        std::vector<std::string> calls;
        KeyEventBus::On(down, noting(calls, "down"), owner);
        // The release needs a list of its own type; without one, the up event would not be
        // recorded.
        KeyEventBus::On(up, noting(calls, "up"), owner);
        for (const auto& step : c.steps) emit(step.type, step.key);
        EXPECT_THAT(KeyEventBus::GetPressingKeys(), ElementsAreArray(c.held));
        unload(owner);
    }
}

// Holds are not kept per element: unloading one clears every held key, even though the other
// element is still registered.
TEST(KeyEventBus, AnUnloadEndsEveryHoldAndTheElementsRegistrations) {
    const auto leaving = std::make_shared<FrameworkElement>();
    const auto staying = std::make_shared<FrameworkElement>();
    std::vector<std::string> calls;
    for (const auto type : {down, up}) {
        KeyEventBus::On(type, noting(calls, "leaving"), leaving);
        KeyEventBus::On(type, noting(calls, "staying"), staying);
    }
    emit(down, VirtualKey::GamepadA);
    emit(down, VirtualKey::GamepadB);
    // Each press above reached both elements, so four entries are dropped here to leave only the
    // calls made after the unload.
    calls.clear();

    unload(leaving);
    EXPECT_THAT(KeyEventBus::GetPressingKeys(), IsEmpty());
    emit(down, VirtualKey::GamepadA);
    emit(up, VirtualKey::GamepadA);
    EXPECT_THAT(calls, ElementsAre("staying", "staying"));
    unload(staying);
}

}  // namespace
}  // namespace Dravin::Ui
