/*
 * Turns a template and its values into one string. Render cuts the template into a TokenList,
 * scans the tokens once to decide whether holes bind by number or by name, then walks them again
 * and appends plain text or a value's text. The decision needs a pass of its own, because one
 * named hole late in the template changes how the numbered ones before it bind. Tokens are views
 * into the template and values are read in place, so none of these helpers may outlive the call.
 */
#include "Core/Architecture/Logger/MessageTemplateRenderer.h"

#include <array>
#include <cstddef>
#include <vector>

namespace Dravin::Architecture::Logger {

namespace {

// Marks a name that is not all digits. holePosition stops growing at about a billion, so no number
// can collide with it.
constexpr std::size_t named = static_cast<std::size_t>(-1);

// One piece of a template: plain text (escapes already resolved) or a hole. Kept flat: the
// renderer copies many of them.
struct Token {
    std::string_view text;     // the text, or the hole as written, braces included
    std::string_view name;     // a hole's name without '@' or '$'; empty for text
    std::size_t position = 0;  // a hole's number, or `named`
    std::size_t next = 0;      // where the following token starts

    // Relies on holeName giving an empty name for an invalid hole, so that "{}" or "{a b}" renders
    // as text.
    bool IsHole() const { return !name.empty(); }
};

bool isNameChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// The name of the hole `raw` ("{...}"), or empty when it is no valid hole.
std::string_view holeName(std::string_view raw) {
    // `raw` must hold both braces, which nextToken ensures; "{}" leaves empty content and so an
    // empty name.
    std::string_view content = raw.substr(1, raw.size() - 2);
    if (!content.empty() && (content.front() == '@' || content.front() == '$')) {
        content.remove_prefix(1);
    }
    std::size_t end = 0;
    while (end < content.size() && isNameChar(content[end])) {
        ++end;
    }
    const std::string_view name = content.substr(0, end);
    std::string_view rest = content.substr(end);
    if (!rest.empty() && rest.front() == ',') {
        rest.remove_prefix(1);
        if (!rest.empty() && rest.front() == '-') {
            rest.remove_prefix(1);
        }
        std::size_t digits = 0;
        while (digits < rest.size() && isDigit(rest[digits])) {
            ++digits;
        }
        // An alignment needs at least one digit: "{a,-5}" is a hole, "{a,}" and "{a,-}" are text.
        if (digits == 0) {
            return {};
        }
        rest.remove_prefix(digits);
    }
    // Whatever follows the ':' is not checked, so "{Time:HH:mm}" yields "Time".
    return rest.empty() || rest.front() == ':' ? name : std::string_view{};
}

// Expects a name that is not empty. Leading zeros do not matter: "01" and "1" are both position 1,
// while "1a" is `named`.
std::size_t holePosition(std::string_view name) {
    std::size_t position = 0;
    for (char c : name) {
        if (!isDigit(c)) {
            return named;
        }
        // Far beyond any value list; saturating keeps such a hole positional without a value.
        position = position > 100'000'000 ? position : position * 10 + static_cast<std::size_t>(c - '0');
    }
    return position;
}

// `at` must lie inside `source`. The returned `next` is past `at` in every branch, which is what
// ends TokenList's loop.
Token nextToken(std::string_view source, std::size_t at) {
    const char c = source[at];
    if (c != '{' && c != '}') {
        std::size_t end = at;
        while (end < source.size() && source[end] != '{' && source[end] != '}') {
            ++end;
        }
        return Token{source.substr(at, end - at), {}, 0, end};
    }
    // The text is one brace but both are skipped: "{{{0}}}" becomes "{", the hole "{0}" and "}".
    if (at + 1 < source.size() && source[at + 1] == c) {
        return Token{source.substr(at, 1), {}, 0, at + 2};
    }
    if (c == '}') {
        return Token{source.substr(at, 1), {}, 0, at + 1};
    }
    std::size_t end = at + 1;
    while (end < source.size() && source[end] != '}' && source[end] != '{') {
        ++end;
    }
    // Stopping before a second '{' lets that one open a hole of its own: "{a{0}" is the text "{a"
    // and then the hole "{0}".
    if (end == source.size() || source[end] == '{') {
        return Token{source.substr(at, end - at), {}, 0, end};
    }
    const std::string_view raw = source.substr(at, end + 1 - at);
    const std::string_view name = holeName(raw);
    return Token{raw, name, name.empty() ? 0 : holePosition(name), end + 1};
}

// The tokens of one template; short templates need no allocation.
class TokenList {
public:
    explicit TokenList(std::string_view source) {
        for (std::size_t at = 0; at < source.size();) {
            const Token token = nextToken(source, at);
            at = token.next;
            if (count_ < inline_.size()) {
                inline_[count_++] = token;
                continue;
            }
            // The 25th token moves the list over: the first 24 are copied, so overflow_ alone
            // holds all tokens in order and Tokens can return one span.
            if (overflow_.empty()) {
                overflow_.assign(inline_.begin(), inline_.end());
            }
            overflow_.push_back(token);
        }
    }

    // The span points into this object and is valid only as long as the list lives unchanged.
    std::span<const Token> Tokens() const {
        return overflow_.empty() ? std::span<const Token>(inline_.data(), count_) : std::span<const Token>(overflow_);
    }

private:
    std::array<Token, 24> inline_;
    std::size_t count_ = 0;
    std::vector<Token> overflow_;
};

// Named binding: each distinct name takes the next value when it first appears.
class NamedValues {
public:
    explicit NamedValues(std::span<const LogValue> values) : values_(values) {}

    // A name's index is the number of names bound before it: in "{a} {b} {a}" both a's take value
    // 0 and b takes value 1. A name past the last value is bound too, so its repeats stay without
    // a value.
    const LogValue* Find(std::string_view name) {
        for (const auto& [bound, index] : bound_) {
            if (bound == name) {
                return index < values_.size() ? &values_[index] : nullptr;
            }
        }
        const std::size_t index = bound_.size();
        bound_.emplace_back(name, index);
        return index < values_.size() ? &values_[index] : nullptr;
    }

private:
    std::span<const LogValue> values_;
    std::vector<std::pair<std::string_view, std::size_t>> bound_;
};

}  // namespace

std::string MessageTemplateRenderer::Render(std::string_view messageTemplate, std::span<const LogValue> values) {
    // Escapes are not resolved on this path: "{{" stays two braces.
    if (values.empty()) {
        return std::string(messageTemplate);
    }
    const TokenList tokens(messageTemplate);
    // One named hole turns this off for the whole template: in "{0} {name}" the hole "{0}" is then
    // a name like any other and takes the first value because it comes first.
    bool positional = true;
    for (const Token& token : tokens.Tokens()) {
        positional = positional && (!token.IsHole() || token.position != named);
    }
    NamedValues namedValues(values);
    std::string rendered;
    rendered.reserve(messageTemplate.size() + 32);
    for (const Token& token : tokens.Tokens()) {
        if (!token.IsHole()) {
            rendered += token.text;
            continue;
        }
        const LogValue* value = nullptr;
        if (positional) {
            value = token.position < values.size() ? &values[token.position] : nullptr;
        } else {
            value = namedValues.Find(token.name);
        }
        rendered += value != nullptr && value->HasValue() ? std::string_view(value->Text()) : token.text;
    }
    return rendered;
}

}  // namespace Dravin::Architecture::Logger
