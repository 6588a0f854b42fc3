#pragma once

#include "App/Frame.h"
#include "App/FrameInfo.h"
#include "App/Page.h"
#include "App/PageType.h"
#include "Core/Architecture/Event/TypedEvent.h"
#include "Platform/Xaml/FrameworkElement.h"

#include <any>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace Dravin::App {

// Navigates the frames of native pages, the last registered first, and keeps a stack of
// page titles beside them. UI thread.
class Router {
public:
    Router() = default;
    Router(const Router&) = delete;
    Router& operator=(const Router&) = delete;
    ~Router();

    // Made at the first use.
    static Router& Instance();

    // Registers `frame`, held by `page`; the registration goes when the page unloads.
    void AddFrame(std::shared_ptr<Page> page, std::shared_ptr<Frame> frame);
    // The registered frames, the current one last.
    const std::vector<FrameInfo>& FrameInfos() const { return frameInfos_; }

    // With a frame registered: shows the page in the last frame and pushes the title.
    void Go(const PageType& type, std::string title);
    void Go(const PageType& type, std::any parameter, std::string title);
    // With a frame registered: shows the page in the last frame, which forgets where it
    // came from, and drops every title.
    void Redirect(const PageType& type, std::any parameter);

    // Whether any registered frame can go back.
    bool CanGoback() const;
    // Takes the frame nearest the last one that can go back back, and pops the title.
    void GoBack();

    // Each of these ends by recomputing PageTitle and raising PropertyChanged("PageTitle").
    void AddPageTitle(std::string title);
    // Pops the last title, if any.
    void RemovePageTitle();
    // Replaces the last title; with none, pushes it.
    void ReplacePageTitle(std::string title);
    void RefreshPageTitle();

    // The last title; none while there is none.
    const std::optional<std::string>& PageTitle() const { return pageTitle_; }

    Architecture::Event::TypedEvent<const std::string&> PropertyChanged;

private:
    void Page_Unloaded(const Platform::Xaml::FrameworkElement& page);
    void setPageTitle(std::optional<std::string> title);

    std::vector<FrameInfo> frameInfos_;
    std::vector<std::string> pageTitles_;
    std::optional<std::string> pageTitle_;
    // The unload handlers to take off the pages that outlive this router.
    std::vector<std::pair<std::weak_ptr<Page>, Architecture::Event::EventToken>> unloadHandlers_;
};

}  // namespace Dravin::App
