/*
 * Reads and writes the clipboard by running small scripts in the page over DevTools. SetContent
 * and GetContent each build an expression and pass it to evaluate, which queues it behind the
 * access before it, turns failures into ClipboardException and withdraws the grants.
 * evaluateGranted does the work in between: it finds the page's origin, grants it the clipboard,
 * and runs the expression in an isolated world. What a read returns is copied into a view that no
 * longer depends on the browser.
 */
#include "Platform/Browser/ChromiumClipboard.h"

#include "Platform/Storage/ClipboardException.h"
#include "Platform/Storage/StandardDataFormats.h"

#include <string_view>
#include <utility>
#include <vector>

namespace Dravin::Platform::Browser {

using Architecture::Async::Task;
using Architecture::Async::TaskCompletionSource;
using nlohmann::json;
using Storage::ClipboardException;
using Storage::StandardDataFormats;

namespace {

constexpr std::string_view worldName = "dravin-clipboard";

// Reads every format the clipboard offers, and the text when there is one.
constexpr std::string_view readExpression = R"((async () => {
    const items = await navigator.clipboard.read();
    const types = [...new Set(items.flatMap(item => item.types))];
    const text = types.includes('text/plain') ? await navigator.clipboard.readText() : null;
    return { types, text };
})())";

// Parameters are built outside the coroutines: g++ 12 cannot take braced JSON literals
// inside a coroutine body.
json grantParameters(const std::string& origin) {
    return {{"permissions", {"clipboardReadWrite", "clipboardSanitizedWrite"}}, {"origin", origin}};
}
json focusParameters(bool enabled) { return {{"enabled", enabled}}; }
json worldParameters(const json& frameId) {
    // The odd spelling of "grantUniveralAccess" is the protocol's own and must stay as it is.
    return {{"frameId", frameId}, {"worldName", worldName}, {"grantUniveralAccess", false}};
}
json evaluateParameters(const std::string& expression, const json& contextId) {
    // Without awaitPromise the answer would describe the pending promise rather than its outcome;
    // returnByValue asks for the JSON itself instead of a handle to an object in the page.
    return {{"expression", expression},
            {"contextId", contextId},
            {"awaitPromise", true},
            {"userGesture", true},
            {"returnByValue", true}};
}

// Quotes, backslashes and line breaks are escaped, so the text cannot end the literal early: a"b
// is written as "a\"b". Invalid UTF-8 becomes the replacement character instead of making dump
// throw.
std::string writeExpression(const std::string& text) {
    // A JSON string is a JavaScript string literal.
    return "navigator.clipboard.writeText(" + json(text).dump(-1, ' ', false, json::error_handler_t::replace) + ")";
}

// "NotAllowedError: Document is not focused." without the stack.
std::string describe(const json& details) {
    std::string text = details.value("text", "the script failed");
    if (const auto exception = details.find("exception"); exception != details.end()) {
        text = exception->value("description", text);
    }
    // Without a line break find gives npos, and substr then keeps the whole text.
    return text.substr(0, text.find('\n'));
}

// Several types can map to one format: image/png and image/jpeg both become Bitmap, so the list of
// formats may hold it twice. An unknown type keeps its own name.
std::string formatOf(const std::string& type) {
    if (type == "text/plain") return std::string(StandardDataFormats::Text);
    if (type == "text/html") return std::string(StandardDataFormats::Html);
    if (type.starts_with("image/")) return std::string(StandardDataFormats::Bitmap);
    return type;
}

std::shared_ptr<Storage::DataPackageView> viewOf(const json& value) {
    std::vector<std::string> formats;
    if (const auto types = value.find("types"); types != value.end() && types->is_array()) {
        for (const auto& type : *types) {
            if (type.is_string()) formats.push_back(formatOf(type.get<std::string>()));
        }
    }
    const auto text = value.find("text");
    // Kept apart from the text itself, so that an empty string on the clipboard is still text and
    // not a missing format.
    const bool hasText = text != value.end() && text->is_string();
    return std::make_shared<Storage::DataPackageView>(
        std::move(formats), [text = hasText ? text->get<std::string>() : std::string(), hasText] {
            if (!hasText) {
                return Task<std::string>::FromException(std::make_exception_ptr(
                    ClipboardException(ClipboardException::DV_E_FORMATETC, "The clipboard holds no text")));
            }
            return Task<std::string>::FromResult(text);
        });
}

}  // namespace

ChromiumClipboard::ChromiumClipboard(std::shared_ptr<DevToolsClient> client, std::string session, bool focusEmulated)
    : client_(std::move(client)), focusEmulated_(focusEmulated), session_(std::move(session)) {}

Task<> ChromiumClipboard::SetContent(Storage::DataPackage content) {
    // Held in the coroutine's frame, so the clipboard outlives the wait even if the caller drops
    // its last reference.
    auto self = shared_from_this();
    // A package without text writes an empty string.
    co_await evaluate(writeExpression(content.Text().value_or("")));
}

Task<std::shared_ptr<Storage::DataPackageView>> ChromiumClipboard::GetContent() {
    auto self = shared_from_this();
    const json value = co_await evaluate(std::string(readExpression));
    co_return viewOf(value);
}

// Forms a queue without a thread: each call leaves its own unfinished task in last_ and waits for
// the one it took out. With calls A, B and C, B waits for A's task and C for B's; the first finds
// a completed task and goes straight on.
Task<json> ChromiumClipboard::evaluate(std::string expression) {
    auto self = shared_from_this();
    TaskCompletionSource<> done;
    Task<> previous;
    {
        // The lock covers only the exchange and is released before the wait, as a coroutine may
        // resume on another thread, which must not unlock this mutex.
        std::lock_guard lock(mutex_);
        previous = std::exchange(last_, done.GetTask());
    }
    co_await previous;  // never fails
    // Stored rather than thrown at once, so that the clean-up below runs after success and failure
    // alike.
    std::exception_ptr failure;
    json value;
    try {
        value = co_await evaluateGranted(std::move(expression));
    } catch (const ClipboardException&) {
        // Caught ahead of the general case to keep its own code and message instead of being
        // wrapped a second time.
        failure = std::current_exception();
    } catch (const std::exception& error) {
        failure = std::make_exception_ptr(ClipboardException(
            ClipboardException::E_FAIL, std::string("The clipboard cannot be reached: ") + error.what()));
    }
    // Both grants are taken back before the next access is granted its own.
    if (!focusEmulated_) client_->Post("Emulation.setFocusEmulationEnabled", focusParameters(false), session_);
    // This resets the permissions of all origins, not just the page's, which is why accesses must
    // not overlap.
    client_->Post("Browser.resetPermissions");
    // Completed before the rethrow and with a result even after a failure; otherwise every later
    // access would wait for ever.
    done.TrySetResult();
    if (failure) std::rethrow_exception(failure);
    co_return value;
}

Task<json> ChromiumClipboard::evaluateGranted(std::string expression) {
    const json tree = co_await client_->SendCommand("Page.getFrameTree", json::object(), session_);
    // A reference into tree, which must stay alive until the frame's id is read further down.
    const json& frame = tree.at("frameTree").at("frame");
    const std::string origin = frame.value("securityOrigin", "");
    // A page with an opaque origin, such as a data: address, is turned away before anything is
    // granted.
    if (origin.empty() || origin == "null" || origin == "://") {
        throw ClipboardException(ClipboardException::E_FAIL,
                                 "The clipboard cannot be reached: the page has no origin to grant it to");
    }
    co_await client_->SendCommand("Browser.grantPermissions", grantParameters(origin));
    if (!focusEmulated_) {
        co_await client_->SendCommand("Emulation.setFocusEmulationEnabled", focusParameters(true), session_);
    }
    const json world =
        co_await client_->SendCommand("Page.createIsolatedWorld", worldParameters(frame.at("id")), session_);
    const json answer = co_await client_->SendCommand(
        "Runtime.evaluate", evaluateParameters(expression, world.at("executionContextId")), session_);
    // An exception in the script arrives inside a successful answer, so the command itself does
    // not fail and the details must be looked for.
    if (const auto details = answer.find("exceptionDetails"); details != answer.end()) {
        throw ClipboardException(ClipboardException::E_FAIL, "The clipboard refused the access: " + describe(*details));
    }
    // writeText resolves to undefined, which carries no value; the null used instead is ignored by
    // SetContent.
    co_return answer.at("result").value("value", json());
}

}  // namespace Dravin::Platform::Browser
