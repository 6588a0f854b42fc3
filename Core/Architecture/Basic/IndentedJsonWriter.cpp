/*
 * Appends JSON piece by piece to the caller's string; between calls only the depth and whether the
 * current object is still empty are remembered. The caller supplies the order: BeginObject, a key
 * before each value, EndObject. Separators are written ahead of a key, so values add no comma.
 */
#include "Core/Architecture/Basic/IndentedJsonWriter.h"

#include "Core/Architecture/Basic/JsonString.h"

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
    // Bytes from 0x80 count too, because only String checks UTF-8.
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
    // The closed object was a value in the enclosing one, so the next key there needs a comma.
    objectEmpty_ = false;
}

void IndentedJsonWriter::Key(std::string_view name) {
    // The same fitsLine test guards both key methods, so they cannot call each other endlessly.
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
    // At depth 2 the name "speed" needs at most 4 + 5 + 6 = 15 bytes.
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
    // The longest 64-bit value takes 20 characters, sign included, so the conversion cannot run
    // out of room.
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
    // AppendQuoted writes its replacement characters even when it returns false; the mark lets
    // that output be dropped before dump throws.
    const auto mark = out_.size();
    if (JsonString::AppendQuoted(out_, text)) return;
    // The library refuses ill-formed UTF-8 with the error that callers expect.
    out_.resize(mark);
    out_ += nlohmann::ordered_json(std::string(text)).dump();
}

}  // namespace Dravin::Architecture::Basic
