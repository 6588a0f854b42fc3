/*
 * Keeps page and frame pairs in order of registration, one stack of titles for all of them, and
 * the title published from its top. Go, Redirect and GoBack do nothing until AddFrame has
 * registered a frame. The title methods meet in setPageTitle, which stores the value before it
 * raises the event, so a handler that reads PageTitle sees the new one.
 */
#include "App/Router.h"

#include <algorithm>

namespace Dravin::App {

Router::~Router() {
    // The handlers capture this router, so pages still alive must lose them before it goes.
    for (const auto& [page, token] : unloadHandlers_) {
        if (auto alive = page.lock()) alive->Unloaded.Remove(token);
    }
}

Router& Router::Instance() {
    static Router instance;
    return instance;
}

void Router::AddFrame(std::shared_ptr<Page> page, std::shared_ptr<Frame> frame) {
    const auto token =
        page->Unloaded.Add([this](const Platform::Xaml::FrameworkElement& unloaded) { Page_Unloaded(unloaded); });
    unloadHandlers_.emplace_back(page, token);
    // Comes last because it moves from page, which the lines above still read.
    frameInfos_.emplace_back(std::move(page), std::move(frame));
}

void Router::Go(const PageType& type, std::string title) { Go(type, std::any(), std::move(title)); }

void Router::Go(const PageType& type, std::any parameter, std::string title) {
    if (frameInfos_.empty()) return;
    frameInfos_.back().Frame->Navigate(type, std::move(parameter), NavigationTransitionInfo::DrillIn);
    AddPageTitle(std::move(title));
}

void Router::Redirect(const PageType& type, std::any parameter) {
    if (frameInfos_.empty()) return;
    setPageTitle(std::nullopt);
    const auto frame = frameInfos_.back().Frame;
    frame->Navigate(type, std::move(parameter));
    // Cleared after the navigation, so that no entry it adds survives. The titles follow for the
    // same reason: one pushed while the page was being shown is dropped too.
    frame->BackStack().clear();
    pageTitles_.clear();
    RefreshPageTitle();
}

bool Router::CanGoback() const {
    return std::ranges::any_of(frameInfos_, [](const FrameInfo& info) { return info.Frame->CanGoBack(); });
}

void Router::GoBack() {
    if (!CanGoback()) return;
    const auto info = std::ranges::find_if(frameInfos_.rbegin(), frameInfos_.rend(),
                                           [](const FrameInfo& candidate) { return candidate.Frame->CanGoBack(); });
    // A copy: the frame's unloading page may take its registration away.
    const auto frame = info->Frame;
    frame->GoBack(NavigationTransitionInfo::DrillIn);
    // One title goes, whichever frame went back, as the frames share the stack.
    RemovePageTitle();
}

void Router::AddPageTitle(std::string title) {
    pageTitles_.push_back(std::move(title));
    RefreshPageTitle();
}

void Router::RemovePageTitle() {
    if (!pageTitles_.empty()) pageTitles_.pop_back();
    RefreshPageTitle();
}

void Router::ReplacePageTitle(std::string title) {
    if (pageTitles_.empty()) {
        pageTitles_.push_back(std::move(title));
    } else {
        pageTitles_.back() = std::move(title);
    }
    RefreshPageTitle();
}

void Router::RefreshPageTitle() {
    // No titles gives nullopt, which stays distinct from a last title that is an empty string.
    setPageTitle(pageTitles_.empty() ? std::nullopt : std::optional<std::string>(pageTitles_.back()));
}

void Router::Page_Unloaded(const Platform::Xaml::FrameworkElement& page) {
    const auto info =
        std::ranges::find_if(frameInfos_, [&](const FrameInfo& candidate) { return candidate.Page.get() == &page; });
    // Erases one entry per call; a page registered twice has two handlers, one for each entry.
    if (info != frameInfos_.end()) frameInfos_.erase(info);
}

void Router::setPageTitle(std::optional<std::string> title) {
    pageTitle_ = std::move(title);
    PropertyChanged.Raise("PageTitle");
}

}  // namespace Dravin::App
