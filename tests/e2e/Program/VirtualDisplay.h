#pragma once

#include "ScenarioProgram.h"
#include "fixtures/StartedProgram.h"
#include "fixtures/TempFolder.h"

#include <signal.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace Dravin::Testing {

// An X server of the test's own (Xvfb, on the first free display) with a window manager,
// and what a test asks of it through the X utilities: the windows with their role, class
// and title, key presses, a picture of a window.
class VirtualDisplay {
public:
    struct Window {
        std::string id;
        std::string role;
        // WM_CLASS: the instance, then the class.
        std::string instance;
        std::string className;
        std::string title;
    };

    VirtualDisplay() {
        const auto server = ScenarioProgram::OnPath("Xvfb");
        if (server.empty()) {
            failure_ = "Xvfb is not installed (scripts/setup installs it)";
            return;
        }
        // The server writes the display it took on standard output. Without -noreset it resets
        // when its last client goes, refusing one that connects meanwhile.
        server_.emplace(
            server.string(),
            std::vector<std::string>{"-displayfd", "1", "-screen", "0", "1280x800x24", "-nolisten", "tcp", "-noreset"},
            std::vector<std::string>{}, folder_.Path() / "xvfb.err", folder_.Path() / "xvfb.out");
        const bool listening = ScenarioProgram::WaitUntil(
            [&] { return TempFolder::ReadAll(folder_.Path() / "xvfb.out").ends_with('\n'); });
        if (!listening) {
            failure_ = "Xvfb did not start: " + server_->ErrorText();
            return;
        }
        const auto number = TempFolder::ReadAll(folder_.Path() / "xvfb.out");
        name_ = ":" + number.substr(0, number.size() - 1);
        const auto manager = ScenarioProgram::OnPath("matchbox-window-manager");
        const char* missing = manager.empty()                            ? "matchbox-window-manager"
                              : ScenarioProgram::OnPath("xprop").empty() ? "xprop"
                                                                         : nullptr;
        if (missing != nullptr) {
            managerFailure_ = std::string(missing) + " is not installed (scripts/setup installs it)";
            return;
        }
        manager_.emplace(manager.string(), std::vector<std::string>{"-use_titlebar", "no"},
                         std::vector<std::string>{"DISPLAY=" + name_}, folder_.Path() / "manager.err");
        // Activating a window asks the manager, which tells on the root window once it runs.
        const bool managing = ScenarioProgram::WaitUntil([&] {
            const auto supported = run("xprop", {"-root", "_NET_SUPPORTED"});
            return supported && supported->find("_NET_ACTIVE_WINDOW") != std::string::npos;
        });
        if (!managing) managerFailure_ = "the window manager did not come up: " + manager_->ErrorText();
    }
    ~VirtualDisplay() {
        for (auto* program : {&manager_, &server_}) {
            if (!*program) continue;
            (*program)->Signal(SIGTERM);
            (*program)->Wait(std::chrono::seconds(10));
        }
    }
    VirtualDisplay(const VirtualDisplay&) = delete;
    VirtualDisplay& operator=(const VirtualDisplay&) = delete;

    // Why there is no X server; empty when there is one.
    const std::string& Failure() const { return failure_; }
    // Why no window manager runs on it; empty when one does.
    const std::string& ManagerFailure() const { return managerFailure_; }
    // The display's name for DISPLAY, ":<number>".
    const std::string& Name() const { return name_; }

    // The windows of class `className`, as the X server holds them now.
    std::vector<Window> Windows(const std::string& className) const {
        std::vector<Window> windows;
        // The listing fails when a window goes while it is taken.
        std::optional<std::string> listing;
        ScenarioProgram::WaitUntil(
            [&] {
                return (listing = run("xwininfo", {"-root", "-tree"})).has_value();
            },
            std::chrono::seconds(30));
        std::istringstream tree(listing.value_or(""));
        for (std::string line; std::getline(tree, line);) {
            // `0x600002 "title": ("instance" "class")  1280x800+0+0  +0+0`
            const auto at = line.find("0x");
            if (at == std::string::npos || line.find(" \"" + className + "\")") == std::string::npos) continue;
            Window window;
            window.id = line.substr(at, line.find(' ', at) - at);
            // Gone since the listing: not a window any more.
            const auto properties =
                run("xprop", {"-id", window.id, "-notype", "WM_WINDOW_ROLE", "WM_CLASS", "_NET_WM_NAME"});
            if (!properties) continue;
            std::istringstream lines(*properties);
            for (std::string property; std::getline(lines, property);) {
                if (property.starts_with("WM_WINDOW_ROLE = ")) window.role = unquoted(property.substr(17));
                if (property.starts_with("_NET_WM_NAME = ")) window.title = unquoted(property.substr(15));
                if (property.starts_with("WM_CLASS = ")) {
                    const auto both = property.substr(11);
                    const auto comma = both.find("\", \"");
                    window.instance = unquoted(both.substr(0, comma + 1));
                    if (comma != std::string::npos) window.className = unquoted(both.substr(comma + 3));
                }
            }
            windows.push_back(std::move(window));
        }
        return windows;
    }

    // Gives the window `id` the focus and presses `keys` ("ctrl+t") there.
    bool Press(const std::string& id, const std::string& keys) const {
        return run("xdotool", {"windowactivate", "--sync", id, "key", "--clearmodifiers", keys}).has_value();
    }

    // A PNG picture of the window `id` in `file`, once it shows more than a plain colour: a
    // browser shows its window blank until the page's first frame. Taken from the screen, since
    // the browser may draw into a child window of a depth of its own, which a picture of the
    // window itself leaves out.
    bool Picture(const std::string& id, const std::filesystem::path& file) const {
        const auto screen = folder_.Path() / "screen.xwd";
        const auto whole = folder_.Path() / "screen.pnm";
        const auto pixels = folder_.Path() / "window.pnm";
        const auto where = run("xwininfo", {"-id", id});
        if (!where) return false;
        const std::vector<std::string> cut{"-left",       geometry(*where, "Absolute upper-left X:"),
                                           "-top",        geometry(*where, "Absolute upper-left Y:"),
                                           "-width",      geometry(*where, "Width:"),
                                           "-height",     geometry(*where, "Height:"),
                                           whole.string()};
        const bool drawn = ScenarioProgram::WaitUntil(
            [&] {
                return run("xwd", {"-silent", "-root", "-out", screen.string()}) &&
                       run("xwdtopnm", {screen.string()}, whole) && run("pnmcut", cut, pixels) &&
                       coloursIn(TempFolder::ReadAll(pixels)) > 16;
            },
            std::chrono::seconds(60));
        return drawn && run("pnmtopng", {pixels.string()}, file);
    }

private:
    // The colours of a binary PNM picture (P6, 8 bits a channel), counted up to 256.
    static std::size_t coloursIn(const std::string& picture) {
        std::istringstream header(picture);
        std::string magic;
        int width = 0;
        int height = 0;
        int maximum = 0;
        if (!(header >> magic >> width >> height >> maximum) || magic != "P6" || maximum != 255) return 0;
        const auto start = static_cast<std::size_t>(header.tellg()) + 1;
        std::set<std::uint32_t> colours;
        for (std::size_t at = start; at + 2 < picture.size() && colours.size() < 256; at += 3) {
            colours.insert(static_cast<std::uint8_t>(picture[at]) << 16 |
                           static_cast<std::uint8_t>(picture[at + 1]) << 8 |
                           static_cast<std::uint8_t>(picture[at + 2]));
        }
        return colours.size();
    }

    // The number after `label` in what xwininfo tells of a window.
    static std::string geometry(const std::string& told, const std::string& label) {
        const auto at = told.find(label);
        if (at == std::string::npos) return "0";
        std::istringstream value(told.substr(at + label.size()));
        long number = 0;
        value >> number;
        return std::to_string(number);
    }

    static std::string unquoted(std::string_view text) {
        if (text.size() >= 2 && text.front() == '"' && text.back() == '"') text = text.substr(1, text.size() - 2);
        return std::string(text);
    }

    // What `tool` wrote on standard output (into `output` when given); nothing when it is not
    // installed or did not end well.
    std::optional<std::string> run(const std::string& tool, const std::vector<std::string>& arguments,
                                   const std::filesystem::path& output = {}) const {
        const auto program = ScenarioProgram::OnPath(tool);
        if (program.empty()) return std::nullopt;
        const auto written = output.empty() ? folder_.Path() / (tool + ".out") : output;
        StartedProgram started(program.string(), arguments, {"DISPLAY=" + name_}, folder_.Path() / (tool + ".err"),
                               written);
        const auto outcome = started.Wait(std::chrono::seconds(30));
        if (!outcome.exited || outcome.status != 0) return std::nullopt;
        return TempFolder::ReadAll(written);
    }

    TempFolder folder_;
    std::string failure_;
    std::string managerFailure_;
    std::string name_;
    std::optional<StartedProgram> server_;
    std::optional<StartedProgram> manager_;
};

}  // namespace Dravin::Testing
