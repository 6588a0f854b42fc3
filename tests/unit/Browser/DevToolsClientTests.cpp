/*
 * Checks DevToolsClient over two real pipes, with the test playing the browser at their far ends.
 * Commands leave through one pipe, are read back as JSON and are answered by id on the other.
 * Three threads matter: the test's own, the one that runs io_ and its handlers, and the pipe's
 * thread, which reads the browser's messages and writes what the pipe could not take at once. Most
 * tests hold one of these threads on a promise to show that the others still make progress.
 * Handlers for events and for the close are registered before StartIo, while no thread runs io_
 * yet.
 */
#include "Core/Architecture/Logger/Log.h"
#include "Platform/Browser/BrowserDisconnectedError.h"
#include "Platform/Browser/DevToolsClient.h"
#include "Platform/Browser/DevToolsError.h"
#include "Platform/Browser/DevToolsFraming.h"
#include "Platform/Browser/DevToolsPipeThread.h"
#include "fixtures/CapturedLog.h"
#include "fixtures/HangLimit.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <asio/executor_work_guard.hpp>
#include <asio/io_context.hpp>
#include <asio/post.hpp>
#include <nlohmann/json.hpp>

#include <atomic>
#include <chrono>
#include <future>
#include <limits>
#include <string>
#include <thread>
#include <vector>

using namespace Dravin::Platform::Browser;
using Dravin::Testing::HangLimit;
using nlohmann::json;

namespace {

// The browser's side of the pipe, played by the test.
class FakeBrowser {
public:
    // Builds one pipe for each direction and splits the ends: the browser keeps the read end of
    // commands and the write end of events, and the client gets the other two. In a pair from
    // pipe2, index 0 is the read end and index 1 the write end.
    FakeBrowser() {
        int commands[2];
        int events[2];
        // Close-on-exec keeps these descriptors out of programs started meanwhile. A copy of a
        // write end left open elsewhere would keep its reader from seeing the end of the pipe.
        EXPECT_EQ(pipe2(commands, O_CLOEXEC), 0);
        EXPECT_EQ(pipe2(events, O_CLOEXEC), 0);
        commandRead_ = commands[0];
        clientCommandFd = commands[1];
        clientEventFd = events[0];
        eventWrite_ = events[1];
    }
    // Closes the browser's two ends only. The client's ends were handed to DevToolsClient::Create,
    // and ReadToEnd counts on the client closing its command end, since nothing here does.
    ~FakeBrowser() {
        if (commandRead_ >= 0) close(commandRead_);
        CloseEvents();
    }

    // Every message the client writes until it closes the pipe.
    std::vector<json> ReadToEnd() { return Read(std::numeric_limits<std::size_t>::max()); }

    // The next `count` messages the client wrote.
    std::vector<json> Read(std::size_t count) {
        // One read may bring half a message or several, so the loop counts whole messages, not
        // reads. It blocks until there are enough; at the end of the pipe or on an error it stops
        // with fewer, which is why callers check the size.
        while (received_.size() < count) {
            char buffer[4096];
            ssize_t n = read(commandRead_, buffer, sizeof buffer);
            if (n <= 0) break;
            // The framing keeps an unfinished frame until a later read completes it. A torn frame
            // that is not valid JSON makes the parse throw, which fails the test.
            framing_.Feed(std::string_view(buffer, static_cast<std::size_t>(n)),
                          [&](std::string_view message) { received_.push_back(json::parse(message)); });
        }
        // The smaller of the two counts keeps the range inside the buffer: ReadToEnd asks for the
        // largest size_t and gets what is there.
        std::vector<json> taken(received_.begin(),
                                received_.begin() + static_cast<long>(std::min(count, received_.size())));
        // Surplus messages stay for the next call. If one read brought two messages, Read(1)
        // returns the first and the following Read(1) returns the second without touching the
        // pipe.
        received_.erase(received_.begin(), received_.begin() + static_cast<long>(taken.size()));
        return taken;
    }

    void Write(const json& message) { WriteFrame(message.dump()); }

    // Sends the text exactly as given, so a test that needs the length of a message in bytes can
    // take it from its own string.
    void WriteFrame(const std::string& text) {
        std::string frame;
        DevToolsFraming::AppendFrame(frame, text);
        // A write may take only part of the frame, so the rest is sent from where it stopped. When
        // the pipe is full it blocks until the client reads, and the test of a busy handlers'
        // thread depends on that.
        for (std::size_t at = 0; at < frame.size();) {
            const ssize_t n = write(eventWrite_, frame.data() + at, frame.size() - at);
            // A failed assertion returns from this function only, not from the test. It also ends
            // the loop, which could not advance after a failed write.
            ASSERT_GT(n, 0);
            at += static_cast<std::size_t>(n);
        }
    }

    // Gives the client the end of its event pipe. The descriptor is reset to -1 so that the
    // destructor's second call does nothing, rather than closing a number the system may have
    // given out again.
    void CloseEvents() {
        if (eventWrite_ >= 0) close(eventWrite_);
        eventWrite_ = -1;
    }

    // What the command pipe holds unread, in bytes.
    std::size_t CommandPipeSize() const { return static_cast<std::size_t>(fcntl(commandRead_, F_GETPIPE_SZ)); }

    // The ends meant for the client, public so that the fixture can pass them on.
    int clientCommandFd = -1;
    int clientEventFd = -1;

private:
    int commandRead_ = -1;
    int eventWrite_ = -1;
    // Outlives a single Read call, because the bytes of a frame may be spread over two of them.
    DevToolsFraming framing_;
    std::vector<json> received_;
};

// Connects a client to the fake browser and runs its io_context on a thread of its own. A test
// reaches that thread only after calling StartIo.
class DevToolsClientTest : public ::testing::Test {
protected:
    // 65536 bytes, small enough for a test to go past it cheaply: the oversized message carries
    // three times as much text.
    static constexpr std::size_t messageLimit = 64 * 1024;

    // Creates the client without starting it, which leaves each test room to register its handlers
    // first.
    void SetUp() override {
        client_ = DevToolsClient::Create(io_, browser_.clientCommandFd, browser_.clientEventFd, messageLimit);
    }
    void StartIo() {
        client_->Start();
        thread_ = std::thread([this] { io_.run(); });
    }
    // The client is closed while its io_context still exists, then the context is stopped and its
    // thread joined. Stopping drops handlers that have not run. The joinable check covers a test
    // that ended before StartIo; a std::thread destroyed while joinable would end the program.
    void TearDown() override {
        client_->Close();
        work_.reset();
        io_.stop();
        if (thread_.joinable()) thread_.join();
    }

    // Members are destroyed in reverse order, so the client goes before the io_context it was
    // given, and the browser's ends close last.
    FakeBrowser browser_;
    asio::io_context io_;
    // Keeps run() from returning while no handler is queued, for instance between StartIo and the
    // first message.
    asio::executor_work_guard<asio::io_context::executor_type> work_ = asio::make_work_guard(io_);
    std::shared_ptr<DevToolsClient> client_;
    std::thread thread_;
};

// The browser answers the second command first, so only the id can match answers to commands. One
// answer is a result and the other an error, which must fail just its own command.
TEST_F(DevToolsClientTest, AnswersFindTheirCommandsInAnyOrder) {
    StartIo();
    auto first = client_->SendCommand("Runtime.evaluate", {{"expression", "1"}}, "S1");
    auto second = client_->SendCommand("Browser.getVersion");
    auto sent = browser_.Read(2);
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0]["method"], "Runtime.evaluate");
    EXPECT_EQ(sent[0]["sessionId"], "S1");
    EXPECT_EQ(sent[0]["params"]["expression"], "1");
    // A command sent without a session has no sessionId member at all, rather than an empty one.
    EXPECT_FALSE(sent[1].contains("sessionId"));
    EXPECT_NE(sent[0]["id"], sent[1]["id"]);

    browser_.Write({{"id", sent[1]["id"]}, {"result", {{"product", "Chrome/156"}}}});
    browser_.Write({{"id", sent[0]["id"]},
                    {"error", {{"code", -32000}, {"message", "Cannot find context"}}},
                    {"sessionId", "S1"}});
    EXPECT_EQ(second.Get()["product"], "Chrome/156");
    try {
        // The error answer surfaces here as an exception on the waiting thread, with the browser's
        // code and text kept.
        first.Get();
        FAIL() << "an error answer must fail its command";
    } catch (const DevToolsError& error) {
        EXPECT_EQ(error.Code(), -32000);
        EXPECT_NE(std::string(error.what()).find("Cannot find context"), std::string::npos);
    }
}

// The form of SendCommand that takes a callback is answered on the pipe's thread, while the form
// that returns an awaitable, and events, need a turn of the io_context. Holding that context tells
// the two apart.
TEST_F(DevToolsClientTest, CommandsAnsweredOnThePipeThreadNeedNoTurnOfTheContext) {
    std::atomic<bool> eventHandled{false};
    client_->OnEvent("Page.loadEventFired", [&](const DevToolsEvent&) { eventHandled = true; });
    StartIo();
    // The io_context's thread is held until the end.
    std::promise<void> release;
    // The future is taken before the post, so the thread is also let go if an assertion ends the
    // test early: destroying the promise makes the future ready.
    asio::post(io_, [held = release.get_future().share()] { held.wait(); });
    std::promise<json> answered;
    std::promise<std::exception_ptr> refused;
    client_->SendCommand("Runtime.evaluate", {{"expression", "1"}}, "S1",
                         [&](json* result, const std::exception_ptr&) { answered.set_value(*result); });
    client_->SendCommand("Runtime.evaluate", {{"expression", "}"}}, "S1",
                         [&](json* result, const std::exception_ptr& failure) {
                             // On failure the callback gets a null result and the exception; on
                             // success the result is there to be read, as the callback above does.
                             EXPECT_EQ(result, nullptr);
                             refused.set_value(failure);
                         });
    auto onContext = client_->SendCommand("Browser.getVersion");
    const auto sent = browser_.Read(3);
    ASSERT_EQ(sent.size(), 3u);
    // The event and the awaited answer are written ahead of the two callback answers. Once the
    // callbacks have run, the client has therefore already read both, and the checks below show
    // them held back by the context, not merely late.
    browser_.Write({{"method", "Page.loadEventFired"}, {"params", json::object()}});
    browser_.Write({{"id", sent[2]["id"]}, {"result", {{"product", "Chrome/156"}}}});
    browser_.Write({{"id", sent[0]["id"]}, {"result", {{"result", {{"value", 1}}}}}, {"sessionId", "S1"}});
    browser_.Write({{"id", sent[1]["id"]}, {"error", {{"code", -32000}, {"message", "SyntaxError"}}}});

    EXPECT_EQ(answered.get_future().get()["result"]["value"], 1);
    EXPECT_THROW(std::rethrow_exception(refused.get_future().get()), DevToolsError);
    EXPECT_FALSE(onContext.IsCompleted());
    EXPECT_FALSE(eventHandled);
    release.set_value();
    EXPECT_EQ(onContext.Get()["product"], "Chrome/156");
    // The event was written before the answer that Get waited for, and the context handles them in
    // that order, so its handler has run by now.
    EXPECT_TRUE(eventHandled);
}

// Handlers of one method run in the order they were registered. The vector needs no lock: it is
// filled on the io_context's thread and read only after the promise set by the last event.
TEST_F(DevToolsClientTest, EventsReachEveryHandlerOfTheirMethodWithTheirSession) {
    std::promise<void> done;
    std::vector<std::string> seen;
    client_->OnEvent("Runtime.bindingCalled", [&](const DevToolsEvent& event) {
        seen.push_back("first " + std::string(event.SessionId) + " " + event.Params.value("payload", ""));
    });
    client_->OnEvent("Runtime.bindingCalled", [&](const DevToolsEvent& event) {
        seen.push_back("second " + event.Params.value("payload", ""));
    });
    client_->OnEvent("Page.loadEventFired", [&](const DevToolsEvent& event) {
        seen.push_back("load " + std::string(event.SessionId));
        done.set_value();
    });
    StartIo();
    browser_.Write({{"method", "Runtime.bindingCalled"}, {"params", {{"payload", "{}"}}}, {"sessionId", "S1"}});
    // No handler is registered for this method. It and the next message, valid JSON but only a
    // string, must be passed over without stopping the reading.
    browser_.Write({{"method", "Network.dataReceived"}, {"params", json::object()}});
    browser_.Write("not an object");
    browser_.Write({{"method", "Page.loadEventFired"}, {"params", json::object()}});
    ASSERT_EQ(done.get_future().wait_for(HangLimit), std::future_status::ready);
    // The last entry ends in a space because that event came without a session, which the handler
    // sees as an empty one.
    EXPECT_EQ(seen, (std::vector<std::string>{"first S1 {}", "second {}", "load "}));
}

TEST_F(DevToolsClientTest, AClosedPipeFailsWhatIsPendingAndWhatFollows) {
    std::promise<std::string> closed;
    client_->OnClosed([&](const std::string& reason) { closed.set_value(reason); });
    StartIo();
    auto pending = client_->SendCommand("Page.navigate", {{"url", "about:blank"}});
    // Waits until the command has reached the browser, so that it is certainly unanswered when the
    // pipe closes.
    browser_.Read(1);
    browser_.CloseEvents();
    auto reason = closed.get_future();
    ASSERT_EQ(reason.wait_for(HangLimit), std::future_status::ready);
    EXPECT_NE(reason.get().find("closed"), std::string::npos);
    EXPECT_THROW(pending.Get(), BrowserDisconnectedError);
    // A command sent after the close must fail as well, since no answer can come to it any more.
    EXPECT_THROW(client_->SendCommand("Page.reload").Get(), BrowserDisconnectedError);
}

// A handler told of the failure may send again (live input sends the next report), which
// must not wait for the client it is called from.
TEST_F(DevToolsClientTest, AHandlerFailedByAClosedPipeMaySendAgain) {
    StartIo();
    std::promise<std::exception_ptr> beforeClose;
    client_->SendCommand("Runtime.evaluate", {{"expression", "1"}}, "S1",
                         [&](json*, const std::exception_ptr& failure) {
                             // Post comes before the promise is set. If it waited for the client
                             // that is calling this handler, the promise would stay unset and the
                             // bounded wait below would fail instead of hanging.
                             client_->Post("Runtime.evaluate", {{"expression", "2"}}, "S1");
                             beforeClose.set_value(failure);
                         });
    browser_.Read(1);
    client_->Close();
    std::promise<std::exception_ptr> afterClose;
    // Sent to a client that is already closed: its callback must still be called with the failure,
    // and may send again from there too.
    client_->SendCommand("Runtime.evaluate", {{"expression", "3"}}, "S1",
                         [&](json*, const std::exception_ptr& failure) {
                             client_->Post("Runtime.evaluate", {{"expression", "4"}}, "S1");
                             afterClose.set_value(failure);
                         });
    for (auto* failed : {&beforeClose, &afterClose}) {
        auto failure = failed->get_future();
        ASSERT_EQ(failure.wait_for(HangLimit), std::future_status::ready);
        EXPECT_THROW(std::rethrow_exception(failure.get()), BrowserDisconnectedError);
    }
}

// Two senders may interleave freely; only the order within each is promised, so each has its own
// counter.
TEST_F(DevToolsClientTest, EachSendersCommandsGoOutInItsOrder) {
    StartIo();
    constexpr int perThread = 300;
    auto send = [&](const std::string& who) {
        for (int i = 0; i < perThread; ++i)
            client_->Post("Runtime.evaluate", {{"expression", who + std::to_string(i)}});
    };
    std::thread a(send, "a");
    std::thread b(send, "b");
    // Both senders finish before anything is read, so Post has to return without a reader at the
    // other end.
    a.join();
    b.join();
    int nextA = 0;
    int nextB = 0;
    for (const auto& message : browser_.Read(2 * perThread)) {
        std::string expression = message["params"]["expression"];
        // In "a17" the letter picks the counter and the rest must equal its value, 17, before it
        // moves on to 18.
        int& next = expression[0] == 'a' ? nextA : nextB;
        EXPECT_EQ(expression.substr(1), std::to_string(next));
        ++next;
    }
    EXPECT_EQ(nextA, perThread);
    EXPECT_EQ(nextB, perThread);
}

// Senders at once, with commands of up to several pipe writes each, while the pipe fills and
// empties: each command still goes out whole, each sender's in its order, whether its sender
// wrote it or the pipe's thread did.
TEST_F(DevToolsClientTest, CommandsOfSendersAtOnceGoOutWholeAndInOrderAsThePipeFillsAndEmpties) {
    StartIo();
    constexpr int senders = 4;
    constexpr int perSender = 150;
    // The reader starts once the pipe is full and commands wait for the pipe's thread, while
    // most are still to be sent (all of them hold about four times what the pipe does).
    const std::size_t pipeSize = browser_.CommandPipeSize();
    std::atomic<std::size_t> sentBytes{0};
    std::atomic<int> sent{0};
    std::atomic<bool> full{false};
    std::promise<void> pipeFull;
    auto send = [&](int who) {
        for (int i = 0; i < perSender; ++i) {
            // Sizes run from 512 to 12511 bytes and differ by sender and step: sender 0 begins
            // with 512 and sender 1 with 843, and at step 13 sender 0 wraps round to 1213.
            const std::string filler(static_cast<std::size_t>(512 + (i * 977 + who * 331) % 12000), 'x');
            client_->Post("Runtime.evaluate",
                          {{"expression", std::to_string(who) + ":" + std::to_string(i) + ":" + filler}});
            // The last of the 600 commands opens the gate too, so the reader starts even if the
            // pipe could hold all of them.
            const bool last = sent.fetch_add(1) + 1 == senders * perSender;
            // fetch_add returns the old total, hence the size added once more. The exchange lets a
            // single thread through, because setting a promise twice throws. Only the filler is
            // counted, so the frames hold somewhat more than the total says.
            if ((sentBytes.fetch_add(filler.size()) + filler.size() > pipeSize || last) && !full.exchange(true))
                pipeFull.set_value();
        }
    };
    // Joined however the reading ends: a torn command fails it.
    std::vector<std::jthread> threads;
    // The threads are declared after the counters, the promise and the lambda they use, so they
    // are joined before any of those is destroyed.
    for (int who = 0; who < senders; ++who) threads.emplace_back(send, who);
    pipeFull.get_future().wait();
    const auto received = browser_.Read(senders * perSender);

    ASSERT_EQ(received.size(), static_cast<std::size_t>(senders * perSender));
    std::vector<int> next(senders, 0);
    for (const auto& message : received) {
        const std::string expression = message["params"]["expression"];
        const auto colon = expression.find(':');
        const int who = std::stoi(expression.substr(0, colon));
        // For "2:17:xxx" the first colon is at 1 and the second at 4, so two characters from
        // position 2 give "17", which must be the next number of sender 2.
        EXPECT_EQ(expression.substr(colon + 1, expression.find(':', colon + 1) - colon - 1),
                  std::to_string(next[static_cast<std::size_t>(who)]));
        ++next[static_cast<std::size_t>(who)];
    }
    EXPECT_EQ(next, std::vector<int>(senders, perSender));
}

// The byte 0xFF cannot occur in UTF-8, and the JSON library's dump throws on it by default. The
// command must go out all the same, with U+FFFD, the bytes EF BF BD, in its place.
TEST_F(DevToolsClientTest, InvalidUtf8IsReplacedNotRefused) {
    StartIo();
    client_->Post("Runtime.evaluate", {{"expression", std::string("say(\"\xff\")")}});
    auto sent = browser_.Read(1);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0]["params"]["expression"], "say(\"\xEF\xBF\xBD\")");
}

TEST_F(DevToolsClientTest, ScriptsReachTheBrowserAsTheyWere) {
    StartIo();
    // Together these cover quotes and backslashes, line breaks and a raw tab, characters of two
    // and four bytes, and control characters. The last needs its length of 8 given, or the string
    // would end at its zero byte.
    const std::vector<std::string> scripts{
        "window.vueApp.sendFromBackend(\"promptMsg\",\"say \\\"hi\\\"\\n\")",
        "f({\n  \"Key\": \"caf\xC3\xA9 \xF0\x9F\x8E\xAE\",\n  \"Tab\": \"\t\"\n})",
        std::string("g(\"\0\x01\x1f\")", 8),
    };
    for (const auto& script : scripts) client_->Post("Runtime.evaluate", {{"expression", script}}, "S1");
    const auto sent = browser_.Read(scripts.size());
    ASSERT_EQ(sent.size(), scripts.size());
    for (std::size_t i = 0; i < scripts.size(); ++i) {
        EXPECT_EQ(sent[i]["params"]["expression"], scripts[i]);
        EXPECT_EQ(sent[i]["sessionId"], "S1");
    }
}

// The pipe is served on its own thread: while the handlers' thread is busy, commands still
// go out and the browser's messages are read, to be handled in their order afterwards.
TEST_F(DevToolsClientTest, ThePipeIsServedWhileTheHandlersThreadIsBusy) {
    // On the handlers' thread: the events and the answer in the order they were handled.
    std::vector<std::string> seen;
    std::promise<void> allHandled;
    // Runs on the io_context's thread alone, so the vector needs no lock. The third entry,
    // whichever it is, releases the test.
    const auto handled = [&](std::string what) {
        seen.push_back(std::move(what));
        if (seen.size() == 3) allHandled.set_value();
    };
    client_->OnEvent("Runtime.bindingCalled",
                     [&](const DevToolsEvent& event) { handled(event.Params.value("payload", "")); });
    StartIo();
    std::promise<void> release;
    std::promise<void> held;
    asio::post(io_, [&] {
        held.set_value();
        release.get_future().wait();
    });
    // Nothing is sent until the handlers' thread is known to be inside the blocking handler;
    // otherwise it might still serve the command and prove nothing.
    held.get_future().wait();

    auto answer = client_->SendCommand("Runtime.evaluate", {{"expression", "1"}});
    // Registered before the browser answers, so the completion is recorded at its place between
    // the two events.
    answer.State()->OnCompleted([&] { handled("answer"); });
    const auto sent = browser_.Read(1);
    ASSERT_EQ(sent.size(), 1u) << "the command waited for the busy thread";
    browser_.Write({{"method", "Runtime.bindingCalled"}, {"params", {{"payload", "before"}}}});
    browser_.Write({{"id", sent[0]["id"]}, {"result", {{"value", 1}}}});
    browser_.Write({{"method", "Runtime.bindingCalled"}, {"params", {{"payload", "after"}}}});
    // The answer may have been read by now, but it completes only on the held thread.
    EXPECT_FALSE(answer.IsCompleted());

    release.set_value();
    EXPECT_EQ(answer.Get()["value"], 1);
    // The pipe's thread may still be reading the last event.
    allHandled.get_future().wait();
    EXPECT_EQ(seen, (std::vector<std::string>{"before", "answer", "after"}));
}

// A command goes into the pipe on the thread that sends it: the pipe's thread only writes
// what the pipe could not take at once. Once something waits, later commands wait behind
// it, and all go out in their order when the pipe's thread is free again.
TEST_F(DevToolsClientTest, TheSenderWritesItsCommandItselfAndWaitsBehindWhatThePipeCouldNotTake) {
    StartIo();
    std::promise<void> release;
    std::promise<void> held;
    // Holds the pipe's thread rather than the handlers' one, so a command that reaches the browser
    // now can only have been written by its sender.
    asio::post(DevToolsPipeThread::Context(), [&] {
        held.set_value();
        release.get_future().wait();
    });
    held.get_future().wait();

    auto answer = client_->SendCommand("Runtime.evaluate", {{"expression", "1"}}, "S1");
    const auto first = browser_.Read(1);
    ASSERT_EQ(first.size(), 1u) << "the command waited for the pipe's thread";
    EXPECT_EQ(first[0]["params"]["expression"], "1");

    // More than the pipe holds: only its start goes in; the rest, and what follows, wait.
    const std::string script(2 * browser_.CommandPipeSize(), 'x');
    client_->Post("Runtime.evaluate", {{"expression", script}});
    client_->Post("Page.reload");
    // The rest of the large command can go out only through the pipe's thread. Reading before the
    // release would wait for good.
    release.set_value();
    const auto rest = browser_.Read(2);
    ASSERT_EQ(rest.size(), 2u);
    EXPECT_EQ(rest[0]["params"]["expression"], script);
    EXPECT_EQ(rest[1]["method"], "Page.reload");

    // Shows that the client still reads and matches answers after its thread was held.
    browser_.Write({{"id", first[0]["id"]}, {"result", {{"value", 1}}}, {"sessionId", "S1"}});
    EXPECT_EQ(answer.Get()["value"], 1);
}

// A browser that writes faster than the handlers' thread handles is held at the pipe, not
// buffered without bound; nothing is lost once the thread catches up.
TEST_F(DevToolsClientTest, ABusyHandlersThreadHoldsTheBrowserBackAndLosesNothing) {
    // Well beyond what the client may hold unhandled, in messages below its size limit.
    constexpr int count = 3000;
    std::vector<int> seen;
    std::promise<void> all;
    client_->OnEvent("Network.dataReceived", [&](const DevToolsEvent& event) {
        seen.push_back(event.Params.value("n", -1));
        if (seen.size() == count) all.set_value();
    });
    StartIo();
    std::promise<void> release;
    asio::post(io_, [future = release.get_future().share()] { future.wait(); });

    // With 8 KiB in each, the 3000 messages come to about 24 MB, while each stays well below the
    // limit of 64 KiB.
    const std::string filler(8 * 1024, 'x');
    std::atomic<int> written{0};
    std::thread writer([&] {
        for (int n = 0; n < count; ++n) {
            browser_.Write({{"method", "Network.dataReceived"}, {"params", {{"n", n}, {"filler", filler}}}});
            ++written;
        }
    });
    // Until the browser's writes stop going through.
    for (int last = -1; written.load() != last;) {
        last = written.load();
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
    }
    // Not an assertion that returns: the writer must still be joined below, and leaving with it
    // joinable would end the program.
    EXPECT_LT(written.load(), count) << "everything the browser wrote was taken in while nothing was handled";

    // Comes before the join, since the writer is blocked in a write until the client reads again.
    release.set_value();
    writer.join();
    ASSERT_EQ(all.get_future().wait_for(HangLimit), std::future_status::ready);
    for (int n = 0; n < count; ++n) ASSERT_EQ(seen[static_cast<std::size_t>(n)], n);
}

TEST_F(DevToolsClientTest, AMessagePastTheLimitIsSkippedWithAWarningAndTheReadingGoesOn) {
    Dravin::Testing::CapturedLog captured(Dravin::Architecture::Logger::LogEventLevel::Debug);
    bool closed = false;
    client_->OnClosed([&](const std::string&) { closed = true; });
    StartIo();
    auto command = client_->SendCommand("Runtime.evaluate", {{"expression", "1"}});
    auto sent = browser_.Read(1);
    ASSERT_EQ(sent.size(), 1u);
    // Written while the client reads, in many pieces: a console message of a page, say.
    const std::string oversized =
        json{{"method", "Runtime.consoleAPICalled"}, {"params", {{"text", std::string(3 * messageLimit, 'x')}}}}.dump();
    // Sent as ready text, so that its size is the number the warning must name.
    browser_.WriteFrame(oversized);
    // The answer directly behind the skipped message shows that the client finds the start of the
    // next frame again.
    browser_.Write({{"id", sent[0]["id"]}, {"result", {{"value", 2}}}});

    EXPECT_EQ(command.Get()["value"], 2);
    EXPECT_FALSE(client_->IsClosed());
    EXPECT_FALSE(closed);
    const auto events = captured.Events();
    // The log is captured from Debug upwards, so other entries may stand before the warning.
    const auto warning = std::find_if(events.begin(), events.end(), [](const auto& event) {
        return event.Level == Dravin::Architecture::Logger::LogEventLevel::Warning;
    });
    ASSERT_NE(warning, events.end());
    EXPECT_EQ(warning->Message, "DevTools message of " + std::to_string(oversized.size()) +
                                    " bytes skipped: longer than the limit of " + std::to_string(messageLimit) +
                                    " bytes");
    Dravin::Architecture::Logger::Log::CloseAndFlush();
}

TEST_F(DevToolsClientTest, ACommandLargerThanThePipeGoesOutWholeAndInOrder) {
    StartIo();
    const std::string script(1024 * 1024, 'x');
    // The same thread reads only afterwards, so Post must return although the pipe cannot take a
    // megabyte at once.
    client_->Post("Runtime.evaluate", {{"expression", script}});
    client_->Post("Page.reload");
    auto sent = browser_.Read(2);
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0]["params"]["expression"], script);
    EXPECT_EQ(sent[1]["method"], "Page.reload");
}

// The end of the program: the io_context's thread itself asks and is then held, so only
// the calling thread can write.
TEST_F(DevToolsClientTest, CloseWithWritesBehindEverythingSentEvenWhileTheIoThreadIsHeld) {
    bool reported = false;
    client_->OnClosed([&](const std::string&) { reported = true; });
    StartIo();
    // More than the pipe holds: its write stops part way through, waiting for room.
    const std::string script(2 * browser_.CommandPipeSize(), 'x');
    // Left unanswered on purpose: the close has to fail it at the end.
    auto pending = client_->SendCommand("Runtime.evaluate", {{"expression", script}});
    std::promise<void> release;
    std::promise<void> asked;
    // Queues a plain command and then the closing one behind the unfinished write, and keeps the
    // thread so that it can help no further.
    asio::post(io_, [&] {
        client_->Post("Page.reload");
        client_->CloseWith("Browser.close", std::chrono::seconds(10));
        asked.set_value();
        release.get_future().wait();
    });
    // Reading makes the room the waiting write needs, and it ends only when the client closes its
    // end after the last command.
    auto sent = browser_.ReadToEnd();
    ASSERT_EQ(asked.get_future().wait_for(HangLimit), std::future_status::ready);
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_EQ(sent[0]["params"]["expression"], script);
    EXPECT_EQ(sent[1]["method"], "Page.reload");
    EXPECT_EQ(sent[2]["method"], "Browser.close");
    EXPECT_TRUE(client_->IsClosed());
    EXPECT_THROW(client_->SendCommand("Page.reload").Get(), BrowserDisconnectedError);

    release.set_value();
    EXPECT_THROW(pending.Get(), BrowserDisconnectedError);
    std::promise<bool> reportedBy;
    // Reads the flag on the thread that would have set it, behind what was queued there before, so
    // a late report is not missed.
    asio::post(io_, [&] { reportedBy.set_value(reported); });
    EXPECT_FALSE(reportedBy.get_future().get()) << "the application's own close is no news";
}

}  // namespace
