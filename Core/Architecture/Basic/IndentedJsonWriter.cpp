#include "Core/Architecture/Basic/IndentedJsonWriter.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstring>

namespace Dravin::Architecture::Basic {

namespace {

bool needsEscaping(char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte < 0x20 || byte >= 0x80 || c == '"' || c == '\\';
}

}  // namespace

void IndentedJsonWriter::BeginObject() {
    out_ += '{';
    ++depth_;
    objectEmpty_ = true;
}

void IndentedJsonWriter::EndObject() {
    --depth_;
    if (!objectEmpty_) {
        out_ += '\n';
        out_.append(depth_ * 2, ' ');
    }
    out_ += '}';
    objectEmpty_ = false;
}

void IndentedJsonWriter::Key(std::string_view name) {
    if (fitsLine(name) && !std::ranges::any_of(name, needsEscaping)) {
        PlainKey(name);
        return;
    }
    out_ += objectEmpty_ ? "\n" : ",\n";
    out_.append(depth_ * 2, ' ');
    String(name);
    out_ += ": ";
    objectEmpty_ = false;
}

void IndentedJsonWriter::PlainKey(std::string_view name) {
    if (!fitsLine(name)) {
        Key(name);
        return;
    }
    // Separator, indent and "name": in one append; this runs for every member written.
    std::array<char, lineSize> line;  // written before it is read
    char* p = line.data();
    if (!objectEmpty_) *p++ = ',';
    *p++ = '\n';
    std::memset(p, ' ', depth_ * 2);
    p += depth_ * 2;
    *p++ = '"';
    std::memcpy(p, name.data(), name.size());
    p += name.size();
    *p++ = '"';
    *p++ = ':';
    *p++ = ' ';
    out_.append(line.data(), static_cast<std::size_t>(p - line.data()));
    objectEmpty_ = false;
}

void IndentedJsonWriter::Int(std::int64_t value) {
    std::array<char, 24> buffer{};
    const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
    out_.append(buffer.data(), static_cast<std::size_t>(result.ptr - buffer.data()));
}

void IndentedJsonWriter::Double(double value) {
    if (!std::isfinite(value)) {
        Null();
        return;
    }
    // The library's own shortest round-trip form, so that both writers agree digit for digit.
    std::array<char, 64> buffer{};
    char* end = nlohmann::detail::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
    out_.append(buffer.data(), static_cast<std::size_t>(end - buffer.data()));
}

void IndentedJsonWriter::String(std::string_view text) {
    out_ += '"';
    if (!std::ranges::any_of(text, needsEscaping)) {
        out_ += text;
        out_ += '"';
        return;
    }
    if (std::ranges::any_of(text, [](char c) { return static_cast<unsigned char>(c) >= 0x80; })) {
        // Beyond ASCII the library validates the UTF-8; let it write the whole text.
        out_.pop_back();
        out_ += nlohmann::ordered_json(std::string(text)).dump();
        return;
    }
    static constexpr char hexDigits[] = "0123456789abcdef";
    for (const char c : text) {
        switch (c) {
            case '"': out_ += "\\\""; break;
            case '\\': out_ += "\\\\"; break;
            case '\b': out_ += "\\b"; break;
            case '\f': out_ += "\\f"; break;
            case '\n': out_ += "\\n"; break;
            case '\r': out_ += "\\r"; break;
            case '\t': out_ += "\\t"; break;
            default:
                if (static_cast<unsigned char>(c) < 0x20) {
                    out_ += "\\u00";
                    out_ += hexDigits[static_cast<unsigned char>(c) >> 4];
                    out_ += hexDigits[static_cast<unsigned char>(c) & 0x0F];
                } else {
                    out_ += c;
                }
        }
    }
    out_ += '"';
}

}  // namespace Dravin::Architecture::Basic
