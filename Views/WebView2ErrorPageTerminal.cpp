/*
 * Draws the error page as text and turns typed lines into calls on the page. A reader thread waits
 * on the input and posts each finished line to the dispatcher, where Choose calls the matching
 * page handler. When the page raises Changed, render compares the new text with what was drawn
 * last and writes only what differs. Callbacks hold the terminal weakly, so work still queued
 * after its destruction does nothing.
 */
#include "Views/WebView2ErrorPageTerminal.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <fmt/format.h>

#include <algorithm>
#include <cerrno>
#include <system_error>

namespace Dravin::Views {

namespace {

constexpr int BarWidth = 30;

// Also drops the carriage return of a CRLF line, so " 2\r" becomes "2"; a line of blanks becomes
// empty, which Choose ignores.
std::string trimmed(const std::string& text) {
    const auto first = text.find_first_not_of(" \t\r");
    if (first == std::string::npos) return {};
    const auto last = text.find_last_not_of(" \t\r");
    return text.substr(first, last - first + 1);
}

std::string choice(int number, const WebView2ErrorPage::Button& button) {
    return fmt::format("  {}) {}{}\n", number, button.Content, button.IsEnabled ? "" : " [不可用]");
}

}  // namespace

bool WebView2ErrorPageTerminal::IsAvailable() { return ::isatty(STDIN_FILENO) == 1 && ::isatty(STDOUT_FILENO) == 1; }

std::shared_ptr<WebView2ErrorPageTerminal> WebView2ErrorPageTerminal::Start(
    std::shared_ptr<WebView2ErrorPage> page, std::shared_ptr<Platform::AppModel::CoreDispatcher> dispatcher,
    Settings settings) {
    std::shared_ptr<WebView2ErrorPageTerminal> self(
        new WebView2ErrorPageTerminal(std::move(page), std::move(dispatcher), std::move(settings)));
    // The terminal owns the page and the page's event owns this handler, so a strong pointer here
    // would be a cycle that never frees either.
    std::weak_ptr<WebView2ErrorPageTerminal> weak = self;
    self->changed_ = self->page_->Changed.Add([weak] {
        if (auto terminal = weak.lock()) terminal->render();
    });
    // Drawn before the reader starts, so no choice is read before the menu has been written.
    self->render();
    // The thread gets copies of the descriptors and the dispatcher and touches no member itself;
    // members are reached only inside posted work, after the weak pointer is locked.
    self->reader_ =
        std::thread([weak, fd = self->settings_.InputFd, wake = self->wake_[0], dispatcher = self->dispatcher_] {
            std::string pending;
            for (;;) {
                pollfd watched[2] = {{fd, POLLIN, 0}, {wake, POLLIN, 0}};
                if (::poll(watched, 2, -1) < 0) {
                    if (errno == EINTR) continue;
                    break;
                }
                // The wake pipe is checked first and returns rather than breaks, so a terminal
                // being destroyed does not report its input as closed.
                if (watched[1].revents != 0) return;
                if (watched[0].revents == 0) continue;
                char chunk[256];
                const ssize_t read = ::read(fd, chunk, sizeof chunk);
                if (read < 0 && (errno == EINTR || errno == EAGAIN)) continue;
                if (read <= 0) break;
                pending.append(chunk, static_cast<std::size_t>(read));
                // One read may hold several lines or part of one: "1\n2" posts "1" and keeps "2"
                // until its newline arrives.
                for (auto end = pending.find('\n'); end != std::string::npos; end = pending.find('\n')) {
                    dispatcher->Post([weak, line = pending.substr(0, end)] {
                        if (auto terminal = weak.lock()) terminal->Choose(line);
                    });
                    pending.erase(0, end + 1);
                }
            }
            // Reached at end of input or when poll or read fails for good.
            dispatcher->Post([weak] {
                if (auto terminal = weak.lock(); terminal && terminal->settings_.InputClosed)
                    terminal->settings_.InputClosed();
            });
        });
    return self;
}

WebView2ErrorPageTerminal::WebView2ErrorPageTerminal(std::shared_ptr<WebView2ErrorPage> page,
                                                     std::shared_ptr<Platform::AppModel::CoreDispatcher> dispatcher,
                                                     Settings settings)
    : page_(std::move(page)), dispatcher_(std::move(dispatcher)), settings_(std::move(settings)) {
    // Close-on-exec keeps both ends out of programs this process starts.
    if (::pipe2(wake_, O_CLOEXEC) != 0) {
        throw std::system_error(errno, std::generic_category(), "cannot create the error page's input pipe");
    }
}

WebView2ErrorPageTerminal::~WebView2ErrorPageTerminal() {
    // The order matters: drawing is detached first, then the reader is woken and joined, and only
    // then are the pipe ends closed, since the reader polls one of them until it returns.
    page_->Changed.Remove(changed_);
    if (reader_.joinable()) {
        const char stop = 0;
        while (::write(wake_[1], &stop, 1) < 0 && errno == EINTR) {
        }
        reader_.join();
    }
    ::close(wake_[0]);
    ::close(wake_[1]);
    // A progress line redrawn in place has no newline yet; ending it lets later output start on
    // its own line.
    if (!drawnProgress_.empty() && settings_.Terminal) *settings_.Output << '\n' << std::flush;
}

void WebView2ErrorPageTerminal::Choose(const std::string& line) {
    const std::string picked = trimmed(line);
    auto& out = *settings_.Output;
    if (picked == "1") {
        (void)page_->btnOnlineDownload_Click();
    } else if (picked == "2" && page_->RetryButton().IsEnabled) {
        (void)page_->RetryButton_Click();
    } else if (picked == "3" && page_->DownloadButton().IsEnabled) {
        (void)page_->DownloadButton_Click();
    } else if (picked == "2" || picked == "3") {
        out << "该选项暂不可用，请稍候。\n" << std::flush;
    } else if (!picked.empty()) {
        out << "请输入 1、2 或 3 并回车。\n" << std::flush;
    }
}

void WebView2ErrorPageTerminal::render() {
    auto& out = *settings_.Output;
    const std::string drawn = screen();
    // A progress report usually leaves the menu text unchanged, and then only the bar below is
    // redrawn.
    if (drawn != drawnScreen_) {
        if (!drawnProgress_.empty() && settings_.Terminal) out << '\n';
        out << drawn;
        drawnScreen_ = drawn;
        // Forgetting the old bar forces it to be drawn again beneath the new menu, even if its
        // text is the same.
        drawnProgress_.clear();
    }
    if (page_->ProgressPanelVisible()) {
        const std::string progress = progressLine();
        if (progress != drawnProgress_) {
            if (settings_.Terminal) {
                // Returns to the first column and erases the line, so a shorter text leaves no
                // remains of a longer one.
                out << "\r\x1b[K" << progress;
            } else {
                out << progress << '\n';
            }
            drawnProgress_ = progress;
        }
    }
    out << std::flush;
}

std::string WebView2ErrorPageTerminal::screen() const {
    std::string text = "\n== Dravin ==\n";
    const auto& error = page_->ErrorText();
    if (error.Visible && !error.Text.empty()) {
        if (settings_.Terminal && error.Foreground) {
            const auto& c = *error.Foreground;
            text += fmt::format("\x1b[38;2;{};{};{}m{}\x1b[0m\n", c.R, c.G, c.B, error.Text);
        } else {
            text += error.Text + "\n";
        }
    }
    text += choice(1, page_->OnlineDownloadButton());
    text += choice(2, page_->RetryButton());
    text += choice(3, page_->DownloadButton());
    text += "请输入选项编号并回车:\n";
    return text;
}

std::string WebView2ErrorPageTerminal::progressLine() const {
    // The clamp keeps both repeat counts below from going negative. The division rounds down: 50
    // gives 15 of 30 cells, 99 gives 29, and only 100 fills the bar.
    const int value = std::clamp(page_->ProgressBarValue(), 0, 100);
    const int filled = value * BarWidth / 100;
    std::string line = "[" + std::string(static_cast<std::size_t>(filled), '#') +
                       std::string(static_cast<std::size_t>(BarWidth - filled), '-') + "] " + std::to_string(value) +
                       "%";
    if (!page_->StatusText().empty()) line += "  " + page_->StatusText();
    if (!page_->SizeText().empty()) line += "  " + page_->SizeText();
    return line;
}

}  // namespace Dravin::Views
