/*
 * Keeps the outcome of one language initialisation, either a code or an exception, in a
 * function-local static and replays it to each caller. LanguageCode lets the stored exception out,
 * String turns it into a log entry, and format builds on String, so a lookup with values logs too.
 */
#include "Core/Architecture/Basic/L.h"

#include "Core/Architecture/Basic/Exceptions.h"
#include "Core/Architecture/Logger/LogHelper.h"

#include <exception>

namespace Dravin::Architecture::Basic {

namespace {

struct LanguageInitialisation {
    std::string languageCode;
    std::exception_ptr failure;
};

// Runs once; a failure stays the answer for the rest of the process.
const LanguageInitialisation& languageInitialisation() {
    static const LanguageInitialisation result = [] {
        LanguageInitialisation state;
        // The catch has to sit inside the initialiser: an exception leaving it would count the
        // static as not yet initialised, and the next call would run the lookup again.
        try {
            state.languageCode = L::GetFirstSupportLanguageCode();
        } catch (...) {
            state.failure = std::current_exception();
        }
        return state;
    }();
    return result;
}

const std::string& initialisedLanguageCode() {
    const auto& state = languageInitialisation();
    if (state.failure) std::rethrow_exception(state.failure);
    return state.languageCode;
}

NotImplementedException notImplementedInL(std::string_view operation) {
    return NotImplementedException(fmt::format(
        "L.{} is not implemented: the application has no list of supported languages to choose from", operation));
}

}  // namespace

const std::string& L::LanguageCode() { return initialisedLanguageCode(); }

std::string L::String(std::string_view key) {
    try {
        // Called only for its exception. The stored failure is rethrown on each call, so every
        // String call logs it, not just the first.
        initialisedLanguageCode();
    } catch (...) {
        Logger::LogHelper::Error(std::current_exception());
    }
    return std::string(key);
}

std::string L::format(std::string_view key, fmt::format_args values) {
    const std::string text = String(key);
    try {
        // The text is known only at run time, hence vformat. "{0} of {1}" with 3 and 5 gives "3 of
        // 5"; "{2}" with the same two values ends in the catch.
        return fmt::vformat(text, values);
    } catch (const fmt::format_error& e) {
        throw FormatException(fmt::format("L.String: the text of '{}' is no format for its values: {}", key, e.what()));
    }
}

std::string L::GetFirstSupportLanguageCode() { throw notImplementedInL("GetFirstSupportLanguageCode"); }

std::string L::GetFirstSupportLanguage() { throw notImplementedInL("GetFirstSupportLanguage"); }

std::string L::GetSelectedLanguage() { throw notImplementedInL("GetSelectedLanguage"); }

void L::SelectLanguage(const std::string&) { throw notImplementedInL("SelectLanguage"); }

}  // namespace Dravin::Architecture::Basic
