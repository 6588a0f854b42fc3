/*
 * Writes a live input change as JSON text straight into a string, without building a JSON tree
 * first. Two templates call each other: writeRecord walks a type's ForEachField, and writeValue
 * picks the output form from each value's static type, returning to writeRecord for nested
 * records.
 */
#include "Core/Models/InputStateJsonWriter.h"

#include "Core/Architecture/Basic/IndentedJsonWriter.h"

#include <type_traits>

namespace Dravin::Models {

namespace {

using Architecture::Basic::IndentedJsonWriter;

// Declared ahead because writeRecord calls it and is itself called from its body.
template <typename T>
void writeValue(IndentedJsonWriter& writer, const T& value);

template <typename T>
void writeRecord(IndentedJsonWriter& writer, const T& record) {
    writer.BeginObject();
    record.ForEachField([&](const char* name, const auto& value) {
        writer.PlainKey(name);
        writeValue(writer, value);
    });
    writer.EndObject();
}

template <typename T>
void writeValue(IndentedJsonWriter& writer, const T& value) {
    // Tested before the integral case, since bool is an integral type too and would otherwise be
    // written as a number.
    if constexpr (std::is_same_v<T, bool>) {
        writer.Bool(value);
    } else if constexpr (std::is_integral_v<T>) {
        writer.Int(value);
    } else if constexpr (std::is_same_v<T, double>) {
        writer.Double(value);
    } else if constexpr (std::is_same_v<T, std::string>) {
        writer.String(value);
    } else if constexpr (std::is_same_v<T, std::optional<RgbMap>>) {
        if (value) {
            writeValue(writer, *value);
        } else {
            writer.Null();
        }
    } else if constexpr (std::is_same_v<T, RgbMap>) {
        writer.BeginObject();
        for (const auto& [key, rgb] : value) {
            // Zone keys are run-time data, unlike the literal field names that go through
            // PlainKey.
            writer.Key(key);
            writeRecord(writer, rgb);
        }
        writer.EndObject();
    } else {
        // Any other type must offer ForEachField, or this does not compile.
        writeRecord(writer, value);
    }
}

}  // namespace

std::string InputStateJsonWriter::ToJson(const KeyStateArgs& args) {
    std::string out;
    // Reserves room up front to spare the string repeated growth while the document is appended.
    out.reserve(16 * 1024);
    Write(out, args);
    return out;
}

void InputStateJsonWriter::Write(std::string& out, const KeyStateArgs& args) {
    IndentedJsonWriter writer(out);
    writeRecord(writer, args);
}

}  // namespace Dravin::Models
