/*
 * Drives a Router through real Frames and compares what the user would see with what listeners are
 * told. Pages built by the fixture append to one list as they are navigated to, while a handler on
 * PropertyChanged appends the title current at that moment to another. A frame has to be added
 * before navigation has an effect, and a frame can be tied to a page inside another frame, which
 * decides where a step back lands and when the frame is dropped.
 */
#include "App/Frame.h"
#include "App/Page.h"
#include "App/PageType.h"
#include "App/Router.h"
#include "Core/Architecture/Logger/ExceptionText.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <any>
#include <memory>
#include <string>
#include <vector>

namespace Dravin::App {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Notes its name, and a text parameter, when shown.
class NamedPage final : public Page {
public:
    NamedPage(std::vector<std::string>& shown, std::string name) : shown_(shown), name_(std::move(name)) {}
    void OnNavigatedTo(const std::any& parameter) override {
        // The pointer form of any_cast gives null for an empty any or another type instead of
        // throwing. A string literal would be held as const char* and miss, so the tests pass
        // std::string("7") to get "Detail 7".
        const auto* text = std::any_cast<std::string>(&parameter);
        shown_.push_back(text != nullptr ? name_ + " " + *text : name_);
    }

private:
    std::vector<std::string>& shown_;
    std::string name_;
};

class RouterTest : public ::testing::Test {
protected:
    RouterTest() {
        // The title is read inside the handler, so an entry shows what a listener would find
        // during the notice, not after it.
        router.PropertyChanged.Add(
            [this](const std::string& name) { notices.push_back(name + "=" + router.PageTitle().value_or("none")); });
    }

    PageType type(const std::string& name) {
        return PageType{name, [this, name] { return std::make_shared<NamedPage>(shown, name); }};
    }

    std::shared_ptr<Frame> addFrame(std::shared_ptr<Page> page) {
        // A failure the frame reports becomes a test failure here instead of passing unnoticed.
        auto frame = std::make_shared<Frame>([](std::exception_ptr failure) {
            ADD_FAILURE() << Architecture::Logger::ExceptionText::FullText(failure);
        });
        router.AddFrame(std::move(page), frame);
        return frame;
    }

    std::shared_ptr<Frame> addFrame() { return addFrame(std::make_shared<NamedPage>(shown, "Window")); }

    // Both lists stand before the router because members are destroyed in reverse order: the
    // handler and the pages refer to them.
    std::vector<std::string> shown;
    std::vector<std::string> notices;
    Router router;
};

TEST_F(RouterTest, GoPushesTheTitleAndGoBackPopsIt) {
    // Without a frame the call shows nothing and pushes no title, and the notices checked at the
    // end hold no "Early".
    router.Go(type("Early"), "Early");
    EXPECT_THAT(shown, IsEmpty());
    EXPECT_FALSE(router.PageTitle());

    addFrame();
    router.Go(type("Home"), "Home");
    router.Go(type("Detail"), std::string("7"), "Detail");
    EXPECT_THAT(shown, ElementsAre("Home", "Detail 7"));
    EXPECT_EQ(router.PageTitle(), "Detail");

    ASSERT_TRUE(router.CanGoback());
    router.GoBack();
    EXPECT_EQ(shown.back(), "Home");
    EXPECT_EQ(router.PageTitle(), "Home");
    EXPECT_FALSE(router.CanGoback());
    // Nothing is left to go back to, so this call shows no page and adds no fourth notice.
    router.GoBack();
    EXPECT_EQ(shown.size(), 3u);
    EXPECT_THAT(notices, ElementsAre("PageTitle=Home", "PageTitle=Detail", "PageTitle=Home"));
}

TEST_F(RouterTest, RedirectDropsEveryTitleAndTheFramesBackStack) {
    const auto frame = addFrame();
    router.Go(type("Home"), "Home");
    router.Go(type("Detail"), "Detail");
    notices.clear();

    router.Redirect(type("Login"), std::string("expired"));
    EXPECT_EQ(shown.back(), "Login expired");
    EXPECT_FALSE(frame->CanGoBack());
    EXPECT_FALSE(router.PageTitle());
    // Two titles give two notices, and the first already reads "none": no title is left by the
    // time it is raised.
    EXPECT_THAT(notices, ElementsAre("PageTitle=none", "PageTitle=none"));

    router.Go(type("Home"), "Home");
    EXPECT_EQ(router.PageTitle(), "Home");
}

TEST_F(RouterTest, EveryTitleOperationRaisesTheNotice) {
    router.AddPageTitle("One");
    router.AddPageTitle("Two");
    router.ReplacePageTitle("Three");
    router.RemovePageTitle();
    router.RefreshPageTitle();
    router.RemovePageTitle();
    router.RemovePageTitle();
    // After the replacement the titles are One and Three, so the removal uncovers One. Removing
    // from an empty stack still raises a notice.
    EXPECT_THAT(notices, ElementsAre("PageTitle=One", "PageTitle=Two", "PageTitle=Three", "PageTitle=One",
                                     "PageTitle=One", "PageTitle=none", "PageTitle=none"));
}

TEST_F(RouterTest, GoBackUsesTheLastFrameThatCanAndAnUnloadedPageTakesItsFrameAlong) {
    const auto outer = addFrame();
    router.Go(type("Start"), "Start");
    router.Go(type("Settings"), "Settings");
    const auto inner = addFrame(outer->Content());
    router.Go(type("Light"), "Light");
    router.Go(type("Colour"), "Colour");

    // Both frames can go back here, and the one added later is chosen.
    router.GoBack();
    EXPECT_EQ(shown.back(), "Light");
    EXPECT_EQ(router.PageTitle(), "Light");
    ASSERT_TRUE(outer->CanGoBack());
    ASSERT_FALSE(inner->CanGoBack());

    // The outer frame goes back, unloading the page that holds the inner one.
    router.GoBack();
    EXPECT_THAT(shown, ElementsAre("Start", "Settings", "Light", "Colour", "Light", "Start"));
    ASSERT_EQ(router.FrameInfos().size(), 1u);
    EXPECT_EQ(router.FrameInfos()[0].Frame, outer);
    // One title is popped per step back, whichever frame moves. Of Start, Settings, Light and
    // Colour two remain, so Settings is on top while the Start page is shown.
    EXPECT_EQ(router.PageTitle(), "Settings");
}

}  // namespace
}  // namespace Dravin::App
