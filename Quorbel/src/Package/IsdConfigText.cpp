/*
 * Reads INI-style text in two passes: it cuts the text into trimmed lines, then strips comments
 * and sorts each line into section line, pair or neither. The current section carries over from
 * line to line and decides whether a pair is kept and under which key. Lines that fit neither form
 * are skipped without an error.
 */
#include "Package/IsdConfigText.h"

namespace Quorbel::Package::IsdConfigText {

namespace {

constexpr std::string_view Blanks = " \r\n";

// Tabs are not among the blanks, so they stay part of a key or value.
std::string_view trim(std::string_view text) {
    auto first = text.find_first_not_of(Blanks);
    if (first == std::string_view::npos) {
        return {};
    }
    auto last = text.find_last_not_of(Blanks);
    return text.substr(first, last - first + 1);
}

std::string_view withoutComment(std::string_view line) {
    line = line.substr(0, line.find(';'));
    line = line.substr(0, line.find('#'));
    return trim(line);
}

}  // namespace

std::vector<std::string> splitText(std::string_view text) {
    std::vector<std::string> lines;
    for (auto end = text.find('\n'); end != std::string_view::npos; end = text.find('\n')) {
        lines.emplace_back(trim(text.substr(0, end)));
        text.remove_prefix(end + 1);
    }
    return lines;
}

Pairs parseIsdConfig(std::string_view text, std::optional<std::string_view> section) {
    Pairs pairs;
    std::optional<std::string> current;
    for (const std::string& raw : splitText(text)) {
        std::string_view line = withoutComment(raw);
        auto open = line.find('[');
        auto close = line.find(']');
        // Brackets are looked for before the equals sign, so a line with "[" ahead of "]" opens a
        // section even if it also holds "=".
        if (open != std::string_view::npos && close != std::string_view::npos && open < close) {
            current = std::string(line.substr(open + 1, close - open - 1));
            continue;
        }
        auto equals = line.find('=');
        if (equals == std::string_view::npos) {
            continue;
        }
        // The first "=" splits the line: "a = b=c" gives key "a" and value "b=c".
        std::string key(trim(line.substr(0, equals)));
        std::string value(trim(line.substr(equals + 1)));
        if (section) {
            // Before the first section line `current` is empty and equals no section, so those
            // pairs are skipped as well.
            if (current != *section) {
                continue;
            }
        } else if (current) {
            key = *current + "/" + key;
        }
        // try_emplace leaves an existing key untouched, which is what makes the first value win.
        pairs.try_emplace(std::move(key), std::move(value));
    }
    return pairs;
}

}  // namespace Quorbel::Package::IsdConfigText
