#pragma once

// The ceiling of script calls: a DevTools client as lean as one can be, on one thread,
// driving a Chromium of its own started with the program's switches. It builds each
// command's text by hand, writes and reads the pipe itself (poll on non-blocking ends)
// and parses each message it reads, nothing more.

#include "Platform/Browser/BrowserCommandLine.h"
#include "Platform/Browser/BrowserProcess.h"
#include "Platform/Browser/BrowserRuntime.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include <array>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

class RawDevToolsClient {
public:
    // Starts the browser with a fresh profile in `profile`, attaches to its page and
    // enables the session's domains as the browser stand-in does.
    explicit RawDevToolsClient(const std::filesystem::path& profile) {
        using namespace Dravin::Platform::Browser;
        const auto executable = BrowserRuntime::FindExecutable({});
        if (!executable) throw std::runtime_error("no Chromium found");
        BrowserCommandLine::Settings settings;
        settings.UserDataFolder = profile;
        settings.Headless = true;
        settings.RunningAsRoot = geteuid() == 0;
        if (const char* extra = std::getenv("WEBVIEW2_ADDITIONAL_BROWSER_ARGUMENTS"))
            settings.EnvironmentArguments = extra;
        std::filesystem::create_directories(profile);
        process_ = BrowserProcess::Start(*executable, BrowserCommandLine::Build(settings), profile / "stderr.log");
        commands_ = process_->TakeCommandFd();
        events_ = process_->TakeEventFd();
        fcntl(commands_, F_SETFL, fcntl(commands_, F_GETFL) | O_NONBLOCK);
        fcntl(events_, F_SETFL, fcntl(events_, F_GETFL) | O_NONBLOCK);

        std::string target;
        while (target.empty()) {
            const auto targets = Call("Target.getTargets", "{}");
            for (const auto& info : targets["targetInfos"]) {
                if (info["type"] == "page") target = info["targetId"];
            }
        }
        session_ = Call("Target.attachToTarget", R"({"targetId":")" + target + R"(","flatten":true})")["sessionId"];
        for (const char* method : {"Page.enable", "Network.enable", "Runtime.enable"}) Call(method, "{}", session_);
        Call("Page.setLifecycleEventsEnabled", R"({"enabled":true})", session_);
        Call("Fetch.enable", R"({"patterns":[{"urlPattern":"*","resourceType":"Document","requestStage":"Request"}]})",
             session_);
    }

    ~RawDevToolsClient() {
        std::string close = R"({"id":0,"method":"Browser.close","params":{}})";
        close.push_back('\0');
        (void)!::write(commands_, close.data(), close.size());
        ::close(commands_);
        ::close(events_);
        process_->Terminate(std::chrono::seconds(5));
    }

    const std::string& Session() const { return session_; }

    // A command and its result, waited for.
    nlohmann::json Call(std::string_view method, std::string_view params, std::string_view session = {}) {
        const auto id = ++lastId_;
        appendCommand(id, method, session, [&](std::string& out) { out += params; });
        nlohmann::json result;
        while (result.is_null()) {
            pump([&](nlohmann::json& message) {
                if (message.value("id", std::int64_t{-1}) != id) return;
                if (message.contains("error")) throw std::runtime_error(message["error"].dump());
                result = std::move(message["result"]);
            });
        }
        return result;
    }

    // Runs `script` in the page and waits for its answer.
    nlohmann::json Run(const std::string& script) {
        const nlohmann::json expression = script;
        return Call("Runtime.evaluate", R"({"expression":)" + expression.dump() + "}", session_);
    }

    // `count` evaluations of `script`, never more than `inFlight` unanswered.
    void Evaluate(const std::string& script, std::size_t count, std::size_t inFlight) {
        std::size_t sent = 0;
        std::size_t answered = 0;
        while (answered < count) {
            // The buffer is kept short: what is written is dropped once it is half of it.
            while (sent < count && sent - answered < inFlight && out_.size() - written_ < 256 * 1024) {
                appendEvaluate(script);
                ++sent;
            }
            pump([&](nlohmann::json& message) {
                if (message.contains("id")) ++answered;
            });
        }
    }

    // Evaluations of `scripts` in turn for `duration`, one due every `interval`, never more
    // than `inFlight` unanswered, as controllers hand over their reports: one whose time
    // comes while the window is full goes once an answer makes room, and the times that
    // passed meanwhile are missed. Returns how many went out, every one of them answered.
    std::size_t EvaluatePaced(const std::vector<std::string>& scripts, std::chrono::nanoseconds duration,
                              std::size_t inFlight, std::chrono::nanoseconds interval) {
        using Clock = std::chrono::steady_clock;
        const auto end = Clock::now() + duration;
        auto due = Clock::now();
        std::size_t sent = 0;
        std::size_t answered = 0;
        const auto onMessage = [&](nlohmann::json& message) {
            if (message.contains("id")) ++answered;
        };
        while (Clock::now() < end || answered < sent) {
            const auto now = Clock::now();
            if (now < end && now >= due && sent - answered < inFlight) {
                appendEvaluate(scripts[sent % scripts.size()]);
                ++sent;
                const auto late = now - due;
                due += (late >= interval ? late / interval + 1 : 1) * interval;
            }
            const bool waitsForAnswer = sent - answered >= inFlight || Clock::now() >= end;
            pump(onMessage, waitsForAnswer ? std::chrono::nanoseconds(std::chrono::seconds(60))
                                           : std::max<std::chrono::nanoseconds>(due - Clock::now(), {}));
        }
        return sent;
    }

private:
    void appendEvaluate(const std::string& script) {
        appendCommand(++lastId_, "Runtime.evaluate", session_, [&](std::string& out) {
            out += R"({"expression":")";
            appendEscaped(out, script);
            out += R"(","returnByValue":true,"silent":true,"objectGroup":"raw"})";
        });
    }

    template <typename Params>
    void appendCommand(std::int64_t id, std::string_view method, std::string_view session, Params&& params) {
        out_ += R"({"id":)";
        out_ += std::to_string(id);
        out_ += R"(,"method":")";
        out_ += method;
        if (!session.empty()) {
            out_ += R"(","sessionId":")";
            out_ += session;
        }
        out_ += R"(","params":)";
        params(out_);
        out_ += '}';
        out_ += '\0';
    }

    // The script is ASCII: quotes, backslashes and control characters are all there is.
    static void appendEscaped(std::string& out, std::string_view text) {
        const auto start = out.size();
        out.resize(start + 2 * text.size());
        char* p = out.data() + start;
        for (const char c : text) {
            switch (c) {
            case '"':
                *p++ = '\\';
                *p++ = '"';
                break;
            case '\\':
                *p++ = '\\';
                *p++ = '\\';
                break;
            case '\n':
                *p++ = '\\';
                *p++ = 'n';
                break;
            case '\t':
                *p++ = '\\';
                *p++ = 't';
                break;
            case '\r':
                *p++ = '\\';
                *p++ = 'r';
                break;
            default:
                *p++ = c;
            }
        }
        out.resize(static_cast<std::size_t>(p - out.data()));
    }

    // Waits for the pipe at most `timeout`, writes all it takes and reads all there is,
    // handing every whole message to `onMessage`. A wait of a minute that ends with nothing
    // fails: a loaded machine may keep a starting browser from answering for many seconds.
    template <typename OnMessage>
    void pump(OnMessage&& onMessage, std::chrono::nanoseconds timeout = std::chrono::seconds(60)) {
        pollfd fds[2] = {{events_, POLLIN, 0},
                         {commands_, static_cast<short>(written_ < out_.size() ? POLLOUT : 0), 0}};
        const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(timeout);
        const timespec wait{static_cast<time_t>(seconds.count()), static_cast<long>((timeout - seconds).count())};
        const int ready = ::ppoll(fds, 2, &wait, nullptr);
        if (ready < 0 || (ready == 0 && timeout >= std::chrono::seconds(60))) {
            throw std::runtime_error("the raw client's browser does not answer");
        }
        while ((fds[1].revents & POLLOUT) && written_ < out_.size()) {
            const ssize_t n = ::write(commands_, out_.data() + written_, out_.size() - written_);
            if (n <= 0) break;
            written_ += static_cast<std::size_t>(n);
        }
        if (written_ == out_.size()) {
            out_.clear();
            written_ = 0;
        } else if (written_ > out_.size() / 2) {
            out_.erase(0, written_);
            written_ = 0;
        }
        if (!(fds[0].revents & (POLLIN | POLLHUP))) return;
        for (;;) {
            const ssize_t n = ::read(events_, buffer_.data(), buffer_.size());
            if (n == 0) throw std::runtime_error("the raw client's browser closed its pipe");
            if (n < 0) break;
            in_.append(buffer_.data(), static_cast<std::size_t>(n));
        }
        std::size_t begin = 0;
        for (auto end = in_.find('\0'); end != std::string::npos; end = in_.find('\0', begin)) {
            auto message = nlohmann::json::parse(std::string_view(in_).substr(begin, end - begin));
            onMessage(message);
            begin = end + 1;
        }
        in_.erase(0, begin);
    }

    std::unique_ptr<Dravin::Platform::Browser::BrowserProcess> process_;
    int commands_ = -1;
    int events_ = -1;
    std::string session_;
    std::int64_t lastId_ = 0;
    std::string out_;
    std::size_t written_ = 0;
    std::string in_;
    std::array<char, 256 * 1024> buffer_{};
};
