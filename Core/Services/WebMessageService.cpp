/*
 * Answers JSON messages from the web page: DealWebMessage finds the action in a fixed table and
 * runs its handler, and replies go back over the event bus through SendMsgToWeb. A failure a
 * handler lets out ends in DealWebMessage as log lines; the clipboard and upload handlers catch
 * their own, because the page waits for an answer. Those two kinds of request each take turns in a
 * queue of their own and are refused when it is full. Clipboard access runs on the main view's
 * dispatcher and hands its result back through a completion source. Create must make the service,
 * since it also subscribes it to the bus.
 */
#include "Core/Services/WebMessageService.h"

#include "Core/Architecture/Basic/Cryptography.h"
#include "Core/Architecture/Basic/Exceptions.h"
#include "Core/Architecture/Basic/ExtensionMethod.h"
#include "Core/Architecture/Basic/JsonPayload.h"
#include "Core/Architecture/Basic/Utf8.h"
#include "Core/Architecture/Event/EventBus.h"
#include "Core/Devices/DeviceProxy.h"
#include "Core/Architecture/Logger/ExceptionText.h"
#include "Core/Architecture/Logger/Log.h"
#include "Core/Architecture/Logger/PageLog.h"
#include "Core/Architecture/Logger/RepeatedLines.h"
#include "Core/Architecture/Logger/UntrustedText.h"
#include "Core/Environment/LogUploader.h"
#include "Core/Environment/Utils.h"
#include "Core/Models/ContentModel.h"
#include "Core/Models/DeviceRequestModel.h"
#include "Core/Models/HostInfo.h"
#include "Core/Models/SystemConfiguration.h"
#include "Core/Models/WebMessage.h"
#include "Platform/AppModel/CoreApplication.h"
#include "Platform/AppModel/CoreDispatcher.h"
#include "Platform/Storage/ApplicationData.h"
#include "Platform/Storage/ApplicationLanguages.h"
#include "Platform/Storage/Clipboard.h"
#include "Platform/Storage/ClipboardException.h"
#include "Platform/Storage/StandardDataFormats.h"
#include "Platform/Storage/GlobalizationPreferences.h"
#include "Platform/Storage/Launcher.h"
#include "Platform/Storage/Uri.h"

#include <chrono>
#include <exception>
#include <filesystem>
#include <system_error>
#include <vector>

namespace Dravin::Services {

using Architecture::Async::TaskCompletionSource;
using Architecture::Basic::Cryptography;
using Architecture::Basic::ExtensionMethod;
using Architecture::Basic::JsonPayload;
using Architecture::Basic::Utf8;
using Architecture::Event::EType;
using Architecture::Event::EventBus;
using Architecture::Logger::ExceptionText;
using Architecture::Logger::Log;
using Architecture::Logger::LogEventLevel;
using Architecture::Logger::PageLog;
using Architecture::Logger::RepeatedLines;
using Architecture::Logger::UntrustedText;
using Environment::Utils;
using Platform::AppModel::CoreApplication;
using Platform::AppModel::CoreDispatcherPriority;
using Platform::Storage::Clipboard;
using Platform::Storage::ClipboardException;
using Platform::Storage::Launcher;
using Platform::Storage::Uri;

namespace {

// Used for writes and reads alike. A write attempt also reads the text back, and that read has its
// own three attempts.
constexpr std::int32_t clipboardAttempts = 3;
// Between writing the clipboard and reading it back.
constexpr std::chrono::milliseconds clipboardSettle{50};
// After failed attempt n, n times this.
constexpr std::chrono::milliseconds clipboardPauseStep{100};

// Tells a clipboard that another holder keeps for the moment from other failures. The access
// methods pass only the first kind on as an exception, and exceptions are what the retry loops
// repeat on.
bool isClipboardHeld(const std::exception_ptr& failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const ClipboardException& clipboard) {
        return clipboard.IsHeldElsewhere();
    } catch (...) {
        return false;
    }
}

// Throws instead of returning null, so callers can use the result at once. Called inside the retry
// loops, a window that is not made yet counts as one failed attempt and is tried again after the
// pause.
std::shared_ptr<Platform::AppModel::CoreDispatcher> mainViewDispatcher() {
    auto dispatcher = CoreApplication::MainViewDispatcher();
    if (!dispatcher) {
        throw Architecture::Basic::InvalidOperationException(
            "The main view has no dispatcher: its window is not made yet");
    }
    return dispatcher;
}

// Payloads are built outside the coroutines: g++ 12 cannot take braced JSON literals
// inside a coroutine body.
nlohmann::ordered_json resultPayload(bool result) { return {{"result", result}}; }
nlohmann::ordered_json contentPayload(const std::string& content) { return {{"content", content}}; }

// A missing text becomes JSON null, so the page finds the key in the answer either way.
nlohmann::ordered_json textOrNull(const std::optional<std::string>& text) {
    return text ? nlohmann::ordered_json(*text) : nlohmann::ordered_json();
}
nlohmann::ordered_json uploadedPayload(const Architecture::Logger::LogUploadResult& result) {
    return {{"status", "success"},
            {"data",
             {{"uploadId", textOrNull(result.UploadId)},
              {"downloadUrl", textOrNull(result.DownloadUrl)},
              {"expiresAt", textOrNull(result.ExpiresAt)}}}};
}
nlohmann::ordered_json uploadFailedPayload(const std::string& message) {
    return {{"status", "error"}, {"data", {{"message", message}}}};
}

// Hands a request's turn on however the request ends.
class HeldTurn {
public:
    // Takes over a turn already entered: construct it only after TryEnter has given one, since the
    // destructor calls Leave without a further check.
    explicit HeldTurn(Architecture::Async::TurnQueue& turns) : turns_(turns) {}
    ~HeldTurn() { turns_.Leave(); }
    // A copy would call Leave a second time for the same turn.
    HeldTurn(const HeldTurn&) = delete;
    HeldTurn& operator=(const HeldTurn&) = delete;

private:
    Architecture::Async::TurnQueue& turns_;
};

// Disposes the request's uploader however the request ends.
struct UploaderLease {
    std::shared_ptr<Architecture::Logger::ILogUploader> uploader;
    UploaderLease() = default;
    UploaderLease(const UploaderLease&) = delete;
    UploaderLease& operator=(const UploaderLease&) = delete;
    ~UploaderLease() {
        // Still empty when the factory threw before an uploader was assigned.
        if (!uploader) return;
        try {
            // An exception leaving a destructor ends the program, so a failed Dispose is caught
            // and only logged.
            uploader->Dispose();
        } catch (...) {
            Log::Warning("The log uploader could not be disposed: {0}",
                         ExceptionText::FullText(std::current_exception()));
        }
    }
};

// The match is exact and case-sensitive: "warn" gives Warning, while "WARN", "warning" and an
// empty level fall through to Debug.
LogEventLevel pageLogLevel(const std::string& level) {
    if (level == "info" || level == "log") return LogEventLevel::Information;
    if (level == "warn") return LogEventLevel::Warning;
    if (level == "error") return LogEventLevel::Error;
    return LogEventLevel::Debug;
}

}  // namespace

// --- the bridge ---

const std::array<WebMessageService::Action, 16>& WebMessageService::Actions() {
    // Fixed order: it shows in the "unexpected action" line.
    static constexpr std::array<Action, 16> actions{{
        {"helloFromAnothorSide", &WebMessageService::helloFromAnothorSide},
        {"openLink", &WebMessageService::openLink},
        {"commonReq", &WebMessageService::commonReq},
        {"copyToClipboard", &WebMessageService::copyToClipboard},
        {"pasteFromClipboard", &WebMessageService::pasteFromClipboard},
        {"setLanguage", &WebMessageService::setLanguage},
        {"openDevTool", &WebMessageService::openDevTool},
        {"openLogFolder", &WebMessageService::openLogFolder},
        {"switchTheme", &WebMessageService::switchTheme},
        {"setConfig", &WebMessageService::setConfig},
        {"loadConfig", &WebMessageService::loadConfig},
        {"webViewLog", &WebMessageService::webViewLog},
        {"redirectToLegacyApp", &WebMessageService::redirectToLegacyApp},
        {"exitApp", &WebMessageService::exitApp},
        {"uploadLogs", &WebMessageService::uploadLogs},
        {"switchDeveloperMode", &WebMessageService::switchDeveloperMode},
    }};
    // The table is static, so the pointers DealWebMessage takes into it stay valid while a handler
    // is suspended.
    return actions;
}

std::string WebMessageService::ActionNames() {
    std::string names;
    for (const auto& action : Actions()) {
        if (!names.empty()) names += ',';
        names += action.name;
    }
    return names;
}

std::shared_ptr<WebMessageService> WebMessageService::Create(std::shared_ptr<Services::SettingServices> settings,
                                                             std::shared_ptr<Services::DeviceService> devices) {
    // Must be owned by a shared_ptr from the start: the coroutines below call shared_from_this,
    // which throws on an object without such an owner.
    auto service = std::shared_ptr<WebMessageService>(new WebMessageService(std::move(settings), std::move(devices)));
    // A factory and not one uploader, because each upload request takes a new one and disposes it
    // when it ends.
    service->uploaders_ = [] { return std::make_shared<Environment::LogUploader>(); };
    // The handlers hold the service weakly. A strong pointer kept in the subscription would keep
    // the service alive, and the destructor, which is what ends the subscription, would not run.
    std::weak_ptr<WebMessageService> weak = service;
    service->webMessageReceived_ = EventBus::SubscribeNotification<std::string>(
        EType::WebMessageReceived, [weak](const std::string& json) -> Task {
            // The lock gives nothing once the service is gone: a notification still on its way
            // then completes without effect.
            auto self = weak.lock();
            return self ? self->DealWebMessage(json) : Task::CompletedTask();
        });
    // Text published inside the application as PromptMsg is forwarded to the page under the same
    // action openLink uses for its refusals.
    service->promptMsg_ =
        EventBus::SubscribeNotification<std::string>(EType::PromptMsg, [weak](const std::string& text) -> Task {
            auto self = weak.lock();
            return self ? self->SendMsgToWeb("promptMsg", text) : Task::CompletedTask();
        });
    return service;
}

WebMessageService::~WebMessageService() {
    EventBus::UnsubscribeNotification(EType::WebMessageReceived, webMessageReceived_);
    EventBus::UnsubscribeNotification(EType::PromptMsg, promptMsg_);
}

// The text is taken by value, so it lives in the coroutine frame and can still be logged after the
// handler was suspended. The task ends normally even when the message failed: the failure stops
// here and does not reach the sender of the notification.
Architecture::Async::Task<> WebMessageService::DealWebMessage(std::string json) {
    // Keeps the service alive until the handler is done. Handlers that use members after a
    // suspension without their own share rely on this one.
    auto self = shared_from_this();
    std::exception_ptr failure;
    try {
        const auto message = Models::WebMessage::Parse(json);
        const Action* found = nullptr;
        // The names in the table differ, so at most one entry matches and running on to the end
        // does no harm.
        for (const auto& action : Actions()) {
            if (action.name == message.action) found = &action;
        }
        if (found == nullptr) {
            // Page text goes in as values, never as part of a template.
            if (RepeatedLines::Admit("unexpected action", LogEventLevel::Warning)) {
                PageLog::Warning("unexpected action: {0}, actions: {1}", UntrustedText::ForLog(message.action),
                                 ActionNames());
            }
            co_return;
        }
        // webViewLog is left out because its handler writes a line of its own for the message.
        if (message.action != "webViewLog" && Log::IsEnabled(LogEventLevel::Debug)) {
            // A page can send thousands of messages a second.
            const std::string received = "WebMessageReceived, " + message.action;
            if (RepeatedLines::Admit(received, LogEventLevel::Debug)) Log::Debug("{0}", received);
        }
        // The call stands inside the try as well as the wait: handlers that are no coroutines,
        // such as setLanguage, throw here and not at the co_await.
        auto handled = (this->*(found->handler))(message.payload);
        co_await handled;
    } catch (...) {
        failure = std::current_exception();
    }
    // One admission covers both lines, so the message and its failure are logged or held back
    // together.
    if (failure && RepeatedLines::Admit("unexpected message", LogEventLevel::Warning)) {
        PageLog::Warning("unexpected message: {0}", UntrustedText::ForLog(json));
        logFailure(failure);
    }
}

void WebMessageService::logFailure(const std::exception_ptr& failure) {
    // Failure texts may quote the page (an address that is no URI, a JSON token).
    PageLog::Error("{0}", UntrustedText::ForLog(ExceptionText::FullText(failure)));
}

Architecture::Async::Task<> WebMessageService::SendMsgToWeb(const std::string& action, Object payload) const {
    return EventBus::NotifyAsync(EType::SendMessageToWeb, Models::WebMessage{action, std::move(payload)});
}

Architecture::Async::Task<> WebMessageService::ReqSyncProfile() const { return SendMsgToWeb("reqSyncProfile"); }

std::string WebMessageService::FormatLogMessage(const Models::LogModel& model) {
    // Both parts come from the page and are cleaned one by one. Message "hi" with url "a" gives
    // "[Web]hi (a)".
    return "[Web]" + UntrustedText::ForLog(model.message) + " (" + UntrustedText::ForLog(model.url) + ")";
}

std::string WebMessageService::StoreWebPage() {
    std::string address = Models::SystemConfiguration::Current().StoreWebAddress;
    // Only one closing slash is removed, so that a base address with or without it joins to the
    // same page address.
    if (address.ends_with('/')) address.pop_back();
    return address + "/detail/" + std::string(StoreProductId);
}

// --- actions ---

WebMessageService::Task WebMessageService::helloFromAnothorSide(Object) {
    std::vector<std::string> languages = Platform::Storage::GlobalizationPreferences::Languages();
    // The override goes first even when the list holds it already.
    const std::string primary = Platform::Storage::ApplicationLanguages::PrimaryLanguageOverride();
    // The list may then name a language twice: de, en with the override en becomes en, de, en.
    if (!primary.empty()) languages.insert(languages.begin(), primary);
    Models::HostInfo info;
    info.AppVersion = Utils::GetAppVersion();
    info.IsInXBox = Utils::IsInXbox();
    info.Languages = std::move(languages);
    // Get falls back to the given default when a key is missing or cannot be read, so a fresh
    // store still yields a full answer with the dark theme and an empty configuration object.
    info.SelectedLanguage = settings_->Get<std::string>("Lang", "");
    info.Theme = settings_->Get<std::string>("Theme", "dark");
    info.Config = settings_->Get<std::string>("Config", "{}");
    auto sent = SendMsgToWeb("helloFromBackend", std::move(info));
    co_await sent;
}

WebMessageService::Task WebMessageService::openLink(Object payload) {
    const auto model = JsonPayload::ReadRequired<Models::ContentModel>(payload);
    const Uri uri(model.content);  // text that is no absolute URI fails the message
    if (!uri.IsWebLink()) {
        // Only web links: other schemes could name local files or programs.
        if (RepeatedLines::Admit("Refused to open", LogEventLevel::Warning)) {
            PageLog::Warning("Refused to open {0}: only http and https links are opened",
                             UntrustedText::ForLog(uri.ToString()));
        }
        // The page is told of each refusal, even when the log line above was held back.
        auto refused = SendMsgToWeb("promptMsg", "Cannot open the link: " + uri.ToString());
        co_await refused;
        co_return;
    }
    auto launch = Launcher::LaunchUriAsync(uri);
    const bool launched = co_await launch;
    // A launch answered with false is shown to the page as a prompt. A launch that throws skips
    // this and ends in DealWebMessage's log.
    if (!launched) {
        auto declined = SendMsgToWeb("promptMsg", "Cannot open the link: " + uri.ToString());
        co_await declined;
    }
}

WebMessageService::Task WebMessageService::commonReq(Object payload) {
    const auto request = JsonPayload::ReadRequired<Models::DeviceRequestModel>(payload);
    // Type, payload and device are the page's own choice and pass through unchanged. No reply is
    // sent from here; waiting for the request lets its failure reach DealWebMessage.
    auto sent = EventBus::SendAsync(request.requestType, request.payload, request.deviceId);
    co_await sent;
}

WebMessageService::Task WebMessageService::copyToClipboard(Object payload) {
    auto self = shared_from_this();
    // Copy and paste share this queue, so a paste cannot come between a copy's write and its
    // reading back. An empty result means the queue is full.
    const auto turn = clipboardTurns_.TryEnter();
    if (!turn) {
        refuseClipboard("copyToClipboard");
        // The page gets its copyComplete for a refused request too, and this request ends without
        // waiting for the send.
        answerRefusal("copyComplete", resultPayload(false));
        co_return;
    }
    // Made before the wait, so the turn is given back even if waiting for it throws.
    const HeldTurn held(clipboardTurns_);
    co_await *turn;
    // co_await is not allowed in a catch block, so the flag carries the failure to the answer
    // below.
    bool failed = false;
    try {
        // The text may be megabytes: it is held once, by every attempt alike.
        std::shared_ptr<const std::string> target;
        {
            // The block ends the model's life before the first attempt, which leaves the shared
            // string as the one copy here. Original text is moved out of the model, other text is
            // replaced by its enciphered form.
            auto model = JsonPayload::ReadRequired<Models::ContentModel>(payload);
            target = std::make_shared<const std::string>(model.oringinal ? std::move(model.content)
                                                                         : Cryptography::Encrypt(model.content));
            if (RepeatedLines::Admit("copyToClipboard", LogEventLevel::Debug)) logCopy(*target, model.oringinal);
        }
        // False means the text was not confirmed on the clipboard. That is a normal answer to the
        // page and not an exception.
        const bool written = co_await TrySetClipboardWithRetry(std::move(target), clipboardAttempts);
        co_await SendMsgToWeb("copyComplete", resultPayload(written));
    } catch (...) {
        if (RepeatedLines::Admit("The clipboard request failed", LogEventLevel::Error)) {
            logFailure(std::current_exception());
        }
        failed = true;
    }
    // Reached when reading, enciphering or sending threw. The turn is still held here and is given
    // back after this answer.
    if (failed) co_await SendMsgToWeb("copyComplete", resultPayload(false));
}

WebMessageService::Task WebMessageService::pasteFromClipboard(Object) {
    auto self = shared_from_this();
    const auto turn = clipboardTurns_.TryEnter();
    if (!turn) {
        refuseClipboard("pasteFromClipboard");
        answerRefusal("pasteFromClipboard", contentPayload(""));
        co_return;
    }
    const HeldTurn held(clipboardTurns_);
    co_await *turn;
    bool failed = false;
    try {
        const std::string text = co_await TryGetClipboardWithRetry(clipboardAttempts);
        // Empty text covers an empty clipboard, content that is no text and a read that failed
        // after its attempts. It skips the deciphering and is answered with empty content.
        if (!text.empty()) {
            // Never the text: it may be anything copied elsewhere, a password too.
            if (RepeatedLines::Admit("pasteFromClipboard", LogEventLevel::Debug)) {
                Log::Debug("pasteFromClipboard, text length:{0}", Utf8::Utf16Length(text));
            }
            // If deciphering throws, the catch below logs it and the page gets empty content.
            const std::string content = Cryptography::Decrypt(text);
            co_await SendMsgToWeb("pasteFromClipboard", contentPayload(content));
        } else {
            co_await SendMsgToWeb("pasteFromClipboard", contentPayload(""));
        }
    } catch (...) {
        // The same key as in copyToClipboard, so failures of both actions are limited together.
        if (RepeatedLines::Admit("The clipboard request failed", LogEventLevel::Error)) {
            logFailure(std::current_exception());
        }
        failed = true;
    }
    if (failed) co_await SendMsgToWeb("pasteFromClipboard", contentPayload(""));
}

void WebMessageService::logCopy(const std::string& target, bool original) {
    // Text copied as it is may be anything of the user's: only the enciphered form is shown.
    if (original) {
        Log::Debug("copyToClipboard, target length:{0}", Utf8::Utf16Length(target));
    } else {
        PageLog::Debug("copyToClipboard, target length:{0}, target content: {1}", Utf8::Utf16Length(target),
                       UntrustedText::ForLog(target));
    }
}

// For refusals only: the caller does not wait, so a flood of refused requests does not pile up
// behind slow sends.
void WebMessageService::answerRefusal(const std::string& action, Object payload) const {
    auto sending = sendLogged(SendMsgToWeb(action, std::move(payload)));
    (void)sending;  // logs its own failure
}

// Takes the task by value, so the coroutine frame owns it after answerRefusal has dropped its own
// handle. Catching the failure here matters because nobody awaits the outer task.
WebMessageService::Task WebMessageService::sendLogged(Task sending) {
    std::exception_ptr failure;
    try {
        co_await sending;
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) logFailure(failure);
}

void WebMessageService::refuseClipboard(std::string_view action) {
    if (RepeatedLines::Admit("The clipboard request is refused", LogEventLevel::Warning)) {
        Log::Warning("The clipboard request {0} is refused: one is under way and {1} more wait their turn", action,
                     MaxWaitingClipboardRequests);
    }
}

// Runs writeClipboard on the main view's dispatcher, up to the given number of attempts. Only an
// exception leads to another attempt: a result of false is returned at once. After the last failed
// attempt the answer is false, not an exception.
Architecture::Async::Task<bool> WebMessageService::TrySetClipboardWithRetry(std::shared_ptr<const std::string> text,
                                                                            std::int32_t attempts) {
    auto self = shared_from_this();
    for (std::int32_t attempt = 1; attempt <= attempts; ++attempt) {
        std::exception_ptr failure;
        try {
            // New for each attempt, because a completion source can be completed only once. The
            // result travels through it; the dispatcher's own task is awaited so that a failure
            // there is caught as well.
            TaskCompletionSource<bool> completion;
            auto handedOver = mainViewDispatcher()->RunAsync(
                CoreDispatcherPriority::Normal,
                [self, text, attempt, completion] { return self->writeClipboard(text, attempt, completion); });
            co_await handedOver;
            const bool written = co_await completion.GetTask();
            co_return written;
        } catch (...) {
            failure = std::current_exception();
        }
        Log::Warning("Clipboard access attempt {0} failed: {1}", attempt, ExceptionText::FullText(failure));
        // With three attempts the pauses are 100 ms and 200 ms. The last failure is not followed
        // by a pause.
        if (attempt < attempts) co_await Task::Delay(attempt * clipboardPauseStep);
    }
    Log::Error("Failed to set clipboard after {0} attempts", attempts);
    co_return false;
}

// One attempt at writing, run by the dispatcher. Each path must complete the completion source:
// TrySetClipboardWithRetry awaits it and would otherwise wait without end, with the clipboard turn
// still held.
WebMessageService::Task WebMessageService::writeClipboard(std::shared_ptr<const std::string> text, std::int32_t attempt,
                                                          TaskCompletionSource<bool> completion) {
    auto self = shared_from_this();
    std::exception_ptr failure;
    try {
        // Built anew for each attempt, since SetContent takes it by move. The shared text itself
        // stays unchanged for the next attempt.
        Platform::Storage::DataPackage package;
        package.SetText(*text);
        co_await Clipboard::SetContent(std::move(package));
        co_await Task::Delay(clipboardSettle);
        // The write counts only if the same text comes back. For the text "abc", a read that fails
        // gives an empty string, which differs, so the result is false. The read goes to the same
        // dispatcher, so this must be awaited and not waited for by blocking.
        const std::string readBack = co_await TryGetClipboardWithRetry(clipboardAttempts);
        completion.TrySetResult(readBack == *text);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        Log::Warning("Clipboard operation failed on attempt {0}: {1}", attempt, ExceptionText::Message(failure));
        // A clipboard held elsewhere may be free soon, so the exception makes the caller try
        // again. For other failures false ends the attempts.
        if (isClipboardHeld(failure)) {
            completion.TrySetException(failure);
        } else {
            completion.TrySetResult(false);
        }
    }
}

// Built like TrySetClipboardWithRetry, but a final failure gives an empty string. Callers cannot
// tell that from an empty clipboard; only the log shows the difference.
Architecture::Async::Task<std::string> WebMessageService::TryGetClipboardWithRetry(std::int32_t attempts) {
    auto self = shared_from_this();
    for (std::int32_t attempt = 1; attempt <= attempts; ++attempt) {
        std::exception_ptr failure;
        try {
            TaskCompletionSource<std::string> completion;
            auto handedOver = mainViewDispatcher()->RunAsync(
                CoreDispatcherPriority::Normal,
                [self, attempt, completion] { return self->readClipboard(attempt, completion); });
            co_await handedOver;
            std::string text = co_await completion.GetTask();
            // An empty text is returned as well, without another attempt: only exceptions are
            // retried.
            co_return text;
        } catch (...) {
            failure = std::current_exception();
        }
        Log::Warning("Clipboard read attempt {0} failed: {1}", attempt, ExceptionText::Message(failure));
        if (attempt < attempts) co_await Task::Delay(attempt * clipboardPauseStep);
    }
    Log::Error("Failed to read clipboard after {0} attempts", attempts);
    co_return std::string();
}

// One attempt at reading, run by the dispatcher. As in writeClipboard, each path must complete the
// completion source, or the waiting caller stays suspended.
WebMessageService::Task WebMessageService::readClipboard(std::int32_t attempt,
                                                         TaskCompletionSource<std::string> completion) {
    auto self = shared_from_this();
    std::exception_ptr failure;
    try {
        const auto view = co_await Clipboard::GetContent();
        if (!view) {
            Log::Warning("dataPackageView returns null");
            completion.TrySetResult(std::string());
        } else if (view->Contains(Platform::Storage::StandardDataFormats::Text)) {
            std::string text = co_await view->GetTextAsync();
            completion.TrySetResult(std::move(text));
        } else {
            // Content without a text form, such as a picture, is no failure and reads as empty.
            completion.TrySetResult(std::string());
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        Log::Warning("Clipboard read failed on attempt {0}: {1}", attempt, ExceptionText::Message(failure));
        // The same split as for writing: a held clipboard is retried, other failures read as empty
        // text at once.
        if (isClipboardHeld(failure)) {
            completion.TrySetException(failure);
        } else {
            completion.TrySetResult(std::string());
        }
    }
}

WebMessageService::Task WebMessageService::setLanguage(Object payload) {
    const std::string language = ExtensionMethod::ToStr(payload);
    // A refused write throws, so the line below appears only for a language that was stored.
    // helloFromAnothorSide reads the value back under the same key.
    settings_->Set("Lang", language);
    PageLog::Information("Set language code: {0}", UntrustedText::ForLog(language));
    return Task::CompletedTask();
}

WebMessageService::Task WebMessageService::openDevTool(Object payload) {
    return EventBus::NotifyAsync(EType::OpenDevTool, payload);
}

WebMessageService::Task WebMessageService::openLogFolder(Object) {
    const auto folder = Platform::Storage::ApplicationData::Current().LocalFolder() / "Logs";
    std::error_code error;
    // The overload with an error code does not throw: a path that cannot be examined counts as no
    // directory and fails with the exception below.
    if (!std::filesystem::is_directory(folder, error)) {
        throw std::filesystem::filesystem_error("The log folder does not exist", folder,
                                                std::make_error_code(std::errc::no_such_file_or_directory));
    }
    auto opened = Launcher::LaunchFolderAsync(folder);
    co_await opened;  // its answer does not matter
}

WebMessageService::Task WebMessageService::switchTheme(Object payload) {
    // Stored before the notification: if the write fails, the theme is not switched, and the
    // running theme does not differ from the one read at the next start.
    settings_->Set("Theme", ExtensionMethod::ToStr(payload));
    auto notified = EventBus::NotifyAsync(EType::SwitchTheme, payload);
    co_await notified;
}

WebMessageService::Task WebMessageService::setConfig(Object payload) {
    // Kept as one text under "Config", without a look at its content. The page gets it back in the
    // answer to helloFromAnothorSide.
    settings_->Set("Config", ExtensionMethod::ToStr(payload));
    return Task::CompletedTask();
}

// Accepts the message so that it is not reported as an unexpected action. The configuration itself
// goes out with helloFromAnothorSide's answer.
WebMessageService::Task WebMessageService::loadConfig(Object) { return Task::CompletedTask(); }

WebMessageService::Task WebMessageService::webViewLog(Object payload) {
    const auto model = JsonPayload::ReadRequired<Models::LogModel>(payload);
    // The page's text is the value of the one hole, so its braces stay braces.
    PageLog::Write(pageLogLevel(model.level), "{0}", FormatLogMessage(model));
    return Task::CompletedTask();
}

WebMessageService::Task WebMessageService::redirectToLegacyApp(Object) {
    bool launched = false;
    try {
        auto launch = Launcher::LaunchUriAsync(Uri(StoreProtocolLink));
        launched = co_await launch;
    } catch (...) {
        launched = false;  // no store application: the web page follows
    }
    // A store link answered with false and one that threw both lead to the web page. A failure of
    // this second launch is not caught here and ends in DealWebMessage.
    if (!launched) {
        auto fallback = Launcher::LaunchUriAsync(Uri(StoreWebPage()));
        co_await fallback;
    }
}

WebMessageService::Task WebMessageService::exitApp(Object) {
    Platform::AppModel::CoreApplication::Exit("the page's exitApp");
    return Task::CompletedTask();
}

WebMessageService::Task WebMessageService::uploadLogs(Object) {
    auto self = shared_from_this();
    // Each upload holds megabytes of the log and a connection for up to its time-out.
    const auto turn = logUploadTurns_.TryEnter();
    // No turn means one upload runs and the waiting places are taken. The page still gets an error
    // answer, which is not awaited.
    if (!turn) {
        if (RepeatedLines::Admit("The log upload is refused", LogEventLevel::Warning)) {
            Log::Warning("The log upload is refused: one is under way and {0} more wait their turn",
                         MaxWaitingLogUploads);
        }
        answerRefusal("ResponseUploadLogs", uploadFailedPayload("上传失败"));
        co_return;
    }
    const HeldTurn held(logUploadTurns_);
    co_await *turn;
    // Declared after the held turn, so it is destroyed first: the uploader is disposed before the
    // next request gets its turn.
    UploaderLease lease;
    std::exception_ptr failure;
    // Separates failures before anything was read from later ones. The first kind costs little and
    // can come in floods, so its log lines are limited; the later kind is logged each time.
    bool sendable = false;
    try {
        lease.uploader = uploaders_();
        // An upload that cannot be sent dumps nothing into the log and reads nothing of it.
        lease.uploader->EnsureSendable();
        sendable = true;
        // The order counts: the dumps are written first, then flushed, and only then does the
        // uploader read the log.
        co_await PrepareLogForUpload();
        // The dumps just written must be in the file the uploader reads.
        Log::Flush();
        const auto result = co_await lease.uploader->HandleLogUploadAsync();
        // Inside the try as well: if this send fails, the page is sent an error answer although
        // the upload itself went through.
        co_await SendMsgToWeb("ResponseUploadLogs", uploadedPayload(result));
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure) co_return;
    // Refused before anything was read: a page can ask for that as often as it likes.
    const bool logged = sendable || RepeatedLines::Admit("The log upload cannot be sent", LogEventLevel::Error);
    // Writes the failure's message as a line of its own; describeUploadFailure below adds the line
    // naming the kind of failure.
    if (!sendable && logged) Log::Error("日志上传失败: {0}", ExceptionText::Message(failure));
    // The description is needed even when logging is held back, because the page gets an answer to
    // each failed upload.
    co_await SendMsgToWeb("ResponseUploadLogs", uploadFailedPayload(describeUploadFailure(failure, logged)));
}

WebMessageService::Task WebMessageService::PrepareLogForUpload() {
    auto self = shared_from_this();
    // The controllers change slowly: a dump a minute describes them, however often uploads go.
    const auto now = Architecture::Async::TimerService::Current()->Now();
    // An unset time means no dump has finished yet, so the first upload is never skipped. A
    // skipped dump does not stop the upload, which then sends the log as it is.
    if (lastDumped_ && now - *lastDumped_ < DumpInterval) {
        Log::Debug("Prepare logs skipped: the controllers were dumped into the log less than a minute ago");
        co_return;
    }
    // A copy: controllers may come and go while the dumps are written.
    const auto proxies = devices_ ? devices_->DeviceProxies().Values() : std::vector<DeviceProxyMap::Ptr>{};
    Log::Debug("Prepare logs, total device: {0}", proxies.size());
    // One controller after the other. If a dump throws, the upload fails and lastDumped_ stays as
    // it was, so the next request dumps again instead of skipping.
    for (const auto& proxy : proxies) co_await proxy->GenerateLog();
    Log::Debug("Prepare logs finished");
    // The time from before the dumps, so the interval counts from their start and not from their
    // end.
    lastDumped_ = now;
}

// Turns a failure into the text the page shows and, if asked, logs its kind. The answer is the
// same with or without logging.
std::string WebMessageService::describeUploadFailure(const std::exception_ptr& failure, bool log) {
    using Architecture::Basic::InvalidOperationException;
    using Architecture::Basic::TimeoutException;
    // The failure is the line's value: only the fixed text is written.
    const auto logKind = [&](std::string_view kind) {
        if (log) Log::Error(kind, failure);
    };
    // Shared by exceptions of other types and by InvalidOperationException texts that match
    // neither test below. Known phrases inside the message select a fixed text; another message
    // goes to the page as it is, and an empty one becomes the general failure text.
    const auto other = [&](const std::string& message) -> std::string {
        logKind("日志上传失败");
        if (message.find("Upload ID already exists") != std::string::npos) return "上传ID已存在，请重试";
        if (message.find("Storage upload failed") != std::string::npos) return "存储上传失败，请检查配置";
        return message.empty() ? "上传失败" : message;
    };
    try {
        // Rethrowing is the way to reach the type behind an exception_ptr; each catch below then
        // returns its own text.
        std::rethrow_exception(failure);
    } catch (const TimeoutException&) {
        logKind("日志上传超时");
        return "上传超时，请检查网络连接";
    } catch (const InvalidOperationException& invalid) {
        const std::string message = invalid.what();
        // The kinds are told apart by words inside the message, so changing those words where the
        // exception is thrown changes the answer here. The network test comes first and wins if
        // both phrases occur.
        if (message.find("网络") != std::string::npos) {
            logKind("网络连接失败");
            return "网络连接失败，请检查网络设置";
        }
        if (message.find("未找到日志文件") != std::string::npos) {
            logKind("未找到日志文件");
            return "未找到日志文件";
        }
        return other(message);
    } catch (...) {
        return other(ExceptionText::Message(failure));
    }
}

WebMessageService::Task WebMessageService::switchDeveloperMode(Object payload) {
    // Only passes the payload on. The new mode is not stored here, unlike the theme in
    // switchTheme.
    return EventBus::NotifyAsync(EType::switchDeveloperMode, payload);
}

}  // namespace Dravin::Services
