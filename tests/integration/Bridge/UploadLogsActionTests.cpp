/*
 * Drives the page's uploadLogs request through the bridge and checks the answers to the page, the
 * log lines and the disposal of uploaders. A test first gives the bridge a factory of fake
 * uploaders, then posts the request as JSON; the bridge makes an uploader, asks whether it can be
 * sent, dumps the controllers into the log, uploads and answers. The fixture keeps the uploaders
 * it made, so their counters can be read once a request is over. Repeated log lines run on a clock
 * that the test moves by hand, which is why expected logs can be listed line by line.
 */
#include "BridgeTest.h"

#include "Core/Architecture/Basic/Exceptions.h"
#include "Core/Architecture/Http/HttpRequestException.h"
#include "Core/Devices/DeviceProxy.h"
#include "Platform/Accessory/D4XDevice.h"
#include "fixtures/ManualTimerService.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace Dravin::Testing {
namespace {

using namespace std::chrono_literals;
using Architecture::Async::Task;
using Architecture::Basic::InvalidOperationException;
using Architecture::Basic::TimeoutException;
using Architecture::Http::HttpRequestException;
using Architecture::Logger::LogEventLevel;
using Architecture::Logger::LogUploadResult;
using Architecture::Logger::RepeatedLines;
using Entry = CapturedLog::Entry;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// An uploader that answers what the test says and counts its disposals.
class FakeUploader final : public Architecture::Logger::ILogUploader {
public:
    explicit FakeUploader(std::function<LogUploadResult()> answer) : answer_(std::move(answer)) {}
    Task<LogUploadResult> HandleLogUploadAsync() override {
        // Counted before the answer is asked for, so an upload that fails counts as well; zero
        // means that no upload was begun.
        ++uploads;
        // An answer that throws becomes a failed task, so the failure reaches whoever awaits the
        // upload and does not leave the call itself.
        try {
            return Task<LogUploadResult>::FromResult(answer_());
        } catch (...) {
            return Task<LogUploadResult>::FromException(std::current_exception());
        }
    }
    void EnsureSendable() const override {
        if (unsendable) throw InvalidOperationException(*unsendable);
    }
    void Dispose() override { ++disposals; }

    // While this holds a text, EnsureSendable throws with that text; it has to be set before the
    // bridge gets the uploader.
    std::optional<std::string> unsendable;
    std::atomic<int> uploads{0};
    std::atomic<int> disposals{0};

private:
    std::function<LogUploadResult()> answer_;
};

// An uploader whose upload ends when the test says.
class HeldUploader final : public Architecture::Logger::ILogUploader {
public:
    // Hands out the task of done, which stays open until the test sets a result, so the request
    // that awaits it stays under way.
    Task<LogUploadResult> HandleLogUploadAsync() override { return done.GetTask(); }
    void EnsureSendable() const override {}
    void Dispose() override { ++disposals; }

    Architecture::Async::TaskCompletionSource<LogUploadResult> done;
    std::atomic<int> disposals{0};
};

// A controller whose dump is a log line of its name, written after a short wait so that
// dumps that overlapped would show; or a dump that fails.
class FakeProxy final : public Devices::DeviceProxy {
public:
    // The name must be a decimal number, as it also gives the instance id: "7" becomes 7, and
    // std::stoul throws on text without digits. Base classes are initialised before members, so
    // device(name) reads the name before it is moved into name_. The list of events is kept by
    // reference and must outlive the proxy.
    FakeProxy(std::string name, std::vector<std::string>& events, bool fails = false)
        : DeviceProxy(device(name), model(), model().Modes.front(), IdleDevicePorts::Ports()),
          name_(std::move(name)),
          events_(events),
          fails_(fails) {}
    void Initialization() override {}
    void LoadAllProfiles() override {}
    void SwitchProfile(Object) override {}
    void SaveProfile(Object) override {}
    void Vibrate(Object) override {}
    void Identify() override {}
    void Calibrate(Object) override {}
    void RequestToUpdate() override {}
    void RequestSelectFileToUpdate() override {}
    // Leaves a start and an end in the events around the dump; one that fails leaves its start
    // alone and writes no log line.
    Architecture::Async::Task<> GenerateLog() const override {
        events_.push_back("start " + name_);
        // Two dumps at once would both begin within this wait, giving start 7, start 9, end 7
        // instead of closed pairs.
        co_await Architecture::Async::Task<>::Delay(5ms);
        if (fails_) throw std::runtime_error("the dump of " + name_ + " failed");
        Architecture::Logger::Log::Information("#{0} - dump", name_);
        events_.push_back("end " + name_);
    }

private:
    // Static, as is model(), because both run while the arguments of the base constructor are
    // worked out, when there is no complete object to call a member on.
    static std::shared_ptr<Platform::Accessory::D4XDevice> device(const std::string& name) {
        Platform::Accessory::D4XDeviceIdentity identity;
        identity.InstanceId = static_cast<std::uint32_t>(std::stoul(name));
        return std::make_shared<Platform::Accessory::D4XDevice>(identity, nullptr);
    }
    static const Models::DeviceConfig& model() {
        // Made once and kept until the program ends, so references into it hold for each proxy. It
        // needs a mode, because the constructor takes Modes.front(), which is undefined on an
        // empty vector.
        static const Models::DeviceConfig config = [] {
            Models::DeviceConfig made;
            made.Modes.emplace_back();
            return made;
        }();
        return config;
    }

    std::string name_;
    std::vector<std::string>& events_;
    bool fails_;
};

// Answer or Fail has to come before the request, since these two install the factory that the
// bridge asks for an uploader.
class UploadLogsActionTest : public BridgeTest {
public:
    // Repeated lines are counted on a clock of the test's, so a slow machine adds no count's
    // line to what a test expects.
    UploadLogsActionTest() { Architecture::Logger::RepeatedLines::SetCurrent(RepeatedLines::Create(counts_)); }

    // Every request gets an uploader that answers `answer`.
    void Answer(std::function<LogUploadResult()> answer) {
        // The factory copies the answer but holds the fixture by pointer. Each uploader is shared
        // with uploaders_, so its counters can be read after the bridge has let go of it. A later
        // call replaces the factory for the requests that follow.
        bridge_->UseLogUploaders([this, answer] {
            uploaders_.push_back(std::make_shared<FakeUploader>(answer));
            return uploaders_.back();
        });
    }
    // Failure keeps its static type, so the bridge meets the very exception class the test chose,
    // thrown inside FakeUploader's answer and passed on as a failed task.
    template <typename Failure>
    void Fail(Failure failure) {
        Answer([failure]() -> LogUploadResult { throw failure; });
    }

protected:
    std::vector<std::string> Answers() const { return page_.Script(); }
    // The message goes into the JSON unescaped, so it must hold no quotes, backslashes or control
    // characters.
    static std::string ErrorAnswer(const std::string& message) {
        return R"(sendFromBackend(ResponseUploadLogs,{"status":"error","data":{"message":")" + message + "\"}})";
    }

    // Ends the second of the repeated lines counted so far.
    void EndTheSecond() { counts_->Advance(Architecture::Logger::RepeatedLines::Second); }

    // In the order the bridge asked for them, so back() belongs to the latest request.
    std::vector<std::shared_ptr<FakeUploader>> uploaders_;
    std::vector<std::string> events_;  // UI thread only

private:
    std::shared_ptr<ManualTimerService> counts_ = std::make_shared<ManualTimerService>();
};

// A value given as {} reaches the page as null with its key still there, and the payload of the
// request plays no part.
TEST_F(UploadLogsActionTest, ASuccessSendsTheBackendsThreeValuesInOrderAndDisposesTheUploader) {
    Answer([] {
        return LogUploadResult{
            .DownloadUrl = "https://logs.example/d/1", .ExpiresAt = "2026-12-22T00:00:00Z", .UploadId = "261215A1B2C3"};
    });
    Send(R"({"action":"uploadLogs","payload":{"ignored":1}})");
    Answer([] { return LogUploadResult{.DownloadUrl = {}, .ExpiresAt = {}, .UploadId = "261215FFFFFF"}; });
    Send(R"({"action":"uploadLogs"})");

    EXPECT_THAT(
        Answers(),
        ElementsAre(R"(sendFromBackend(ResponseUploadLogs,{"status":"success","data":{"uploadId":"261215A1B2C3",)"
                    R"("downloadUrl":"https://logs.example/d/1","expiresAt":"2026-12-22T00:00:00Z"}}))",
                    R"(sendFromBackend(ResponseUploadLogs,{"status":"success","data":{"uploadId":"261215FFFFFF",)"
                    R"("downloadUrl":null,"expiresAt":null}}))"));
    ASSERT_EQ(uploaders_.size(), 2u);
    for (const auto& uploader : uploaders_) EXPECT_EQ(uploader->disposals.load(), 1);
    // Two requests, four lines: the clock has not moved, so the second WebMessageReceived is held
    // back as a repeat, and the second request finds the dump of the first too recent. A dump of
    // no controllers at all counts as one.
    EXPECT_THAT(Log(), ElementsAre(Entry{LogEventLevel::Debug, "WebMessageReceived, uploadLogs"},
                                   Entry{LogEventLevel::Debug, "Prepare logs, total device: 0"},
                                   Entry{LogEventLevel::Debug, "Prepare logs finished"},
                                   Entry{LogEventLevel::Debug,
                                         "Prepare logs skipped: the controllers were dumped into the log less than a "
                                         "minute ago"}));
}

TEST_F(UploadLogsActionTest, EachKindOfFailureGivesItsTextToThePageAndItsLineToTheLog) {
    struct Case {
        std::string name;
        // A function rather than a stored exception, since the rows throw different types and Fail
        // is a template that needs the exact one.
        std::function<void(UploadLogsActionTest&)> fail;
        std::string logged;
        std::string message;
    };
    // Fixed wording drops the detail: the time-out row loses its 30 seconds and the "not sent" row
    // its "refused". A failure of no known kind keeps its whole text, and an empty text becomes
    // the general failure message.
    const std::vector<Case> cases{
        {"time-out", [](auto& t) { t.Fail(TimeoutException("上传超时（30秒），请检查网络连接")); }, "日志上传超时",
         "上传超时，请检查网络连接"},
        {"not sent", [](auto& t) { t.Fail(InvalidOperationException("网络连接失败，请检查网络设置: refused")); },
         "网络连接失败", "网络连接失败，请检查网络设置"},
        {"no file", [](auto& t) { t.Fail(InvalidOperationException("未找到日志文件")); }, "未找到日志文件",
         "未找到日志文件"},
        {"id taken",
         [](auto& t) { t.Fail(HttpRequestException("上传失败: Conflict Conflict - Upload ID already exists")); },
         "日志上传失败", "上传ID已存在，请重试"},
        {"storage",
         [](auto& t) { t.Fail(HttpRequestException("上传失败: InternalServerError x - Storage upload failed")); },
         "日志上传失败", "存储上传失败，请检查配置"},
        {"other status", [](auto& t) { t.Fail(HttpRequestException("上传失败: NotFound Not Found - nothing")); },
         "日志上传失败", "上传失败: NotFound Not Found - nothing"},
        {"not JSON", [](auto& t) { t.Fail(InvalidOperationException("上传过程中发生错误: bad json")); }, "日志上传失败",
         "上传过程中发生错误: bad json"},
        // An invalid operation that merely mentions the network is taken for one.
        {"mentions the network", [](auto& t) { t.Fail(InvalidOperationException("上传过程中发生错误: 网络")); },
         "网络连接失败", "网络连接失败，请检查网络设置"},
        // Only invalid operations are told apart by their text.
        {"no file, other kind", [](auto& t) { t.Fail(std::runtime_error("未找到日志文件")); }, "日志上传失败",
         "未找到日志文件"},
        {"no message", [](auto& t) { t.Fail(std::runtime_error("")); }, "日志上传失败", "上传失败"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.fail(*this);
        page_.Clear();
        // The log grows through the whole loop, while the page is cleared for each row, so this
        // marks where the row's own lines begin.
        const auto before = Log().size();
        Send(R"({"action":"uploadLogs"})");
        EXPECT_THAT(Answers(), ElementsAre(ErrorAnswer(c.message)));
        const auto log = Log();
        ASSERT_GT(log.size(), before);
        // Only error lines are counted: the number of debug lines differs between rows, as repeats
        // are held back and a recent dump is not made again.
        EXPECT_EQ(std::count_if(log.begin() + static_cast<std::ptrdiff_t>(before), log.end(),
                                [](const Entry& entry) { return entry.first == LogEventLevel::Error; }),
                  1);
        EXPECT_EQ(log.back(), (Entry{LogEventLevel::Error, c.logged}));
        EXPECT_EQ(uploaders_.back()->disposals.load(), 1);
    }
}

TEST_F(UploadLogsActionTest, UploadsRunOneAtATimeAndRequestsBeyondTheWaitingFewAreRefusedAtOnce) {
    // Guards held, which the factory fills while the test's thread may be reading it; the factory
    // and both helpers below take it.
    std::mutex mutex;
    std::vector<std::shared_ptr<HeldUploader>> held;
    bridge_->UseLogUploaders([&] {
        std::lock_guard lock(mutex);
        return held.emplace_back(std::make_shared<HeldUploader>());
    });
    const auto started = [&] {
        std::lock_guard lock(mutex);
        return held.size();
    };
    // Returns a copy of the pointer, so it stays good when held grows; at() throws for an uploader
    // not made yet.
    const auto uploader = [&](std::size_t index) {
        std::lock_guard lock(mutex);
        return held.at(index);
    };
    // One upload runs and MaxWaitingLogUploads wait. The refusal text below speaks of 3 waiting,
    // so 4 requests are admitted and the last 2 of the 6 sent are refused while the first is still
    // held open.
    constexpr std::size_t admitted = 1 + Services::WebMessageService::MaxWaitingLogUploads;
    std::vector<Task<>> requests;
    // Deliver returns the task at once; waiting for each request here would never end, as the
    // first upload finishes only further down.
    for (std::size_t i = 0; i < admitted + 2; ++i) requests.push_back(Deliver(R"({"action":"uploadLogs"})"));

    ASSERT_TRUE(UiThread::WaitUntil([&] {
        return requests[admitted].IsCompleted() && requests[admitted + 1].IsCompleted();
    })) << "the requests beyond the line were not answered at once";
    ui_.Drain();
    // The page learns only that the upload failed; the reason is in the log.
    EXPECT_THAT(Answers(), ElementsAre(ErrorAnswer("上传失败"), ErrorAnswer("上传失败")));
    const std::string refused = "The log upload is refused: one is under way and 3 more wait their turn";
    // Two refusals but one line: the second refusal is counted and shows up as "1 more lines" when
    // the clock moves on.
    EXPECT_EQ(std::ranges::count(Log(), Entry{LogEventLevel::Warning, refused}), 1);
    EndTheSecond();
    EXPECT_THAT(Log(), ::testing::Contains(Entry{LogEventLevel::Warning,
                                                 "1 more lines of \"The log upload is refused\" in the last second "
                                                 "were counted, not written"}));
    for (std::size_t turn = 0; turn < admitted; ++turn) {
        SCOPED_TRACE(turn);
        // An uploader is made only when its request's turn comes, so turn 0 sees 1 uploader and
        // turn 3 sees 4. More would mean that uploads overlap.
        ASSERT_EQ(started(), turn + 1) << "one upload at a time";
        EXPECT_FALSE(requests[turn].IsCompleted());
        const auto current = uploader(turn);
        // The turn serves as upload id, so the answers prove the order later.
        current->done.SetResult(LogUploadResult{.DownloadUrl = {}, .ExpiresAt = {}, .UploadId = std::to_string(turn)});
        // The check of the disposal relies on the request ending only after it.
        requests[turn].Get();
        EXPECT_EQ(current->disposals.load(), 1);
        // The last admitted request has no one behind it, so no further uploader will come.
        if (turn + 1 < admitted) {
            ASSERT_TRUE(UiThread::WaitUntil([&] { return started() == turn + 2; }));
        }
    }
    ui_.Drain();
    EXPECT_EQ(started(), admitted);
    const auto answers = Answers();
    ASSERT_EQ(answers.size(), admitted + 2);
    // The two refusals were answered first, so turn 0 stands at index 2 and turn 3 at index 5.
    for (std::size_t turn = 0; turn < admitted; ++turn) {
        EXPECT_EQ(answers[2 + turn], R"(sendFromBackend(ResponseUploadLogs,{"status":"success","data":{"uploadId":")" +
                                         std::to_string(turn) + R"(","downloadUrl":null,"expiresAt":null}}))");
    }

    // With nobody in line, the next request runs at once.
    const auto next = Deliver(R"({"action":"uploadLogs"})");
    ASSERT_TRUE(UiThread::WaitUntil([&] { return started() == admitted + 1; }));
    uploader(admitted)->done.SetResult(LogUploadResult{});
    // Waits for the end, as the factory refers to locals of this test.
    next.Get();
}

TEST_F(UploadLogsActionTest, EveryControllerIsDumpedInTurnBeforeTheUpload) {
    for (const std::uint32_t id : {7u, 9u}) {
        deviceService_->DeviceProxies().TryAdd(id, std::make_shared<FakeProxy>(std::to_string(id), events_));
    }
    Answer([] { return LogUploadResult{}; });
    Send(R"({"action":"uploadLogs"})");

    // Closed pairs show that the second dump waits for the first.
    EXPECT_THAT(events_, ElementsAre("start 7", "end 7", "start 9", "end 9"));
    EXPECT_THAT(Log(), ElementsAre(Entry{LogEventLevel::Debug, "WebMessageReceived, uploadLogs"},
                                   Entry{LogEventLevel::Debug, "Prepare logs, total device: 2"},
                                   Entry{LogEventLevel::Information, "#7 - dump"},
                                   Entry{LogEventLevel::Information, "#9 - dump"},
                                   Entry{LogEventLevel::Debug, "Prepare logs finished"}));
    ASSERT_EQ(uploaders_.size(), 1u);
    EXPECT_EQ(uploaders_[0]->uploads.load(), 1);
}

// The first of two controllers fails: its start stays without an end, the second never starts, and
// the page gets the exception's own text.
TEST_F(UploadLogsActionTest, AFailedDumpEndsTheRequestWithoutAnUpload) {
    deviceService_->DeviceProxies().TryAdd(7, std::make_shared<FakeProxy>("7", events_, true));
    deviceService_->DeviceProxies().TryAdd(9, std::make_shared<FakeProxy>("9", events_));
    Answer([] { return LogUploadResult{}; });
    Send(R"({"action":"uploadLogs"})");

    EXPECT_THAT(events_, ElementsAre("start 7"));
    EXPECT_THAT(Answers(), ElementsAre(ErrorAnswer("the dump of 7 failed")));
    // The uploader is made before the dumps, so it exists and must be disposed although no upload
    // began.
    ASSERT_EQ(uploaders_.size(), 1u);
    EXPECT_EQ(uploaders_[0]->uploads.load(), 0);
    EXPECT_EQ(uploaders_[0]->disposals.load(), 1);
    EXPECT_EQ(Log().back(), (Entry{LogEventLevel::Error, "日志上传失败"}));
}

TEST_F(UploadLogsActionTest, AnUploadThatCannotBeSentDumpsNothingAndItsRefusalIsCounted) {
    deviceService_->DeviceProxies().TryAdd(7, std::make_shared<FakeProxy>("7", events_));
    const std::string why = "上传过程中发生错误: the log upload has no access token configured";
    // Answer cannot be used here, as the text has to be in place before the bridge sees the
    // uploader.
    bridge_->UseLogUploaders([this, why] {
        auto uploader = std::make_shared<FakeUploader>([] { return LogUploadResult{}; });
        uploader->unsendable = why;
        uploaders_.push_back(uploader);
        return uploader;
    });
    // Three requests with the clock at rest: the first writes its lines and the other two are
    // counted, hence the 2 in both count lines once the second ends.
    for (int i = 0; i < 3; ++i) Send(R"({"action":"uploadLogs"})");
    EndTheSecond();

    EXPECT_THAT(Answers(), ElementsAre(ErrorAnswer(why), ErrorAnswer(why), ErrorAnswer(why)));
    EXPECT_THAT(events_, IsEmpty());
    ASSERT_EQ(uploaders_.size(), 3u);
    for (const auto& uploader : uploaders_) {
        EXPECT_EQ(uploader->uploads.load(), 0);
        EXPECT_EQ(uploader->disposals.load(), 1);
    }
    // The count of refusals names a fixed title and not the text that was written. Both count
    // lines come last, because only the end of the second writes them.
    EXPECT_THAT(
        Log(),
        ElementsAre(
            Entry{LogEventLevel::Debug, "WebMessageReceived, uploadLogs"},
            Entry{LogEventLevel::Error, "日志上传失败: " + why}, Entry{LogEventLevel::Error, "日志上传失败"},
            Entry{LogEventLevel::Debug, "2 more lines of \"WebMessageReceived, uploadLogs\" in the last second were "
                                        "counted, not written"},
            Entry{LogEventLevel::Error, "2 more lines of \"The log upload cannot be sent\" in the last second were "
                                        "counted, not written"}));
}

// The first request dumps, the one a millisecond short of the interval does not, and the one
// exactly at the interval does. The skipped request must not start the interval anew, or the third
// would be skipped too.
TEST_F(UploadLogsActionTest, TheControllersAreDumpedAgainOnlyAMinuteAfterTheLastDump) {
    ManualTimeScope time;
    Answer([] { return LogUploadResult{}; });
    const auto upload = [&] { Send(R"({"action":"uploadLogs"})"); };
    const auto dumps = [&] {
        const auto log = Log();
        return std::ranges::count(log, Entry{LogEventLevel::Debug, "Prepare logs finished"});
    };
    upload();
    time.Timers().Advance(Services::WebMessageService::DumpInterval - 1ms);
    upload();
    EXPECT_EQ(dumps(), 1);
    time.Timers().Advance(1ms);
    upload();
    EXPECT_EQ(dumps(), 2);
    EXPECT_EQ(uploaders_.size(), 3u);
    for (const auto& uploader : uploaders_) EXPECT_EQ(uploader->uploads.load(), 1);
}

TEST_F(UploadLogsActionTest, AnAnswerThatCannotBeSentIsAnsweredAsAFailureAndTheUploaderIsStillDisposed) {
    // A page that takes nothing about uploads: both answers fail.
    const auto token = Architecture::Event::EventBus::SubscribeNotification<Models::WebMessage>(
        Architecture::Event::EType::SendMessageToWeb, [](const Models::WebMessage& message) -> Task<> {
            // Other messages pass, so only the answers to the upload fail.
            if (message.action == "ResponseUploadLogs") throw std::runtime_error("the page is gone");
            return Task<>::CompletedTask();
        });
    Answer([] { return LogUploadResult{.DownloadUrl = {}, .ExpiresAt = {}, .UploadId = "1"}; });
    Send(R"({"action":"uploadLogs"})");
    // Taken off before the checks, because a failing ASSERT returns at once and the bus would keep
    // the handler for later tests.
    Architecture::Event::EventBus::UnsubscribeNotification(Architecture::Event::EType::SendMessageToWeb, token);

    const auto script = Answers();
    // Both attempts are still recorded: first the success, then the failure that its delivery
    // brought about.
    ASSERT_EQ(script.size(), 2u);
    EXPECT_THAT(script[0], ::testing::HasSubstr(R"("status":"success")"));
    EXPECT_EQ(script[1], ErrorAnswer("the page is gone"));
    ASSERT_EQ(uploaders_.size(), 1u);
    EXPECT_EQ(uploaders_[0]->disposals.load(), 1);
    const auto log = Log();
    ASSERT_GE(log.size(), 2u);
    // When the error answer fails as well, the request ends like any message that failed: its text
    // is logged, followed by one more line.
    EXPECT_EQ(log[log.size() - 2].second, R"(unexpected message: {"action":"uploadLogs"})");
}

}  // namespace
}  // namespace Dravin::Testing
