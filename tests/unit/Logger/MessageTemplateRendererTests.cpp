#include "Core/Architecture/Logger/MessageTemplateRenderer.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <cctype>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

namespace Dravin::Architecture::Logger {

struct Firmware {
    std::string Version;
    int Size = 0;
};

void to_json(nlohmann::ordered_json& json, const Firmware& firmware) {
    json = nlohmann::ordered_json{{"Version", firmware.Version}, {"Size", firmware.Size}};
}

namespace {

template <typename... Values>
std::string render(std::string_view messageTemplate, const Values&... values) {
    const std::vector<LogValue> converted{LogValue::From(values)...};
    return MessageTemplateRenderer::Render(messageTemplate, converted);
}

struct TextCase {
    const char* messageTemplate;
    std::vector<std::string> values;
    const char* expected;
};

// Failure messages show the case, not its bytes.
void PrintTo(const TextCase& c, std::ostream* out) { *out << '"' << c.messageTemplate << '"'; }

// A test name from the case's position and the letters and digits of its template:
// "03_1_then_0" for "{1} then {0}"; a template of braces alone is named after its braces,
// "15_CloseCloseOpenOpen" for "}} {{".
std::string caseName(const testing::TestParamInfo<TextCase>& info) {
    std::string name = (info.index < 10 ? "0" : "") + std::to_string(info.index);
    const std::size_t numbered = name.size();
    bool gap = true;
    for (const char* p = info.param.messageTemplate; *p != '\0'; ++p) {
        const auto ch = static_cast<unsigned char>(*p);
        if (ch < 0x80 && std::isalnum(ch)) {
            if (gap) name += '_';
            name += static_cast<char>(ch);
            gap = false;
        } else {
            gap = true;
        }
    }
    if (name.size() == numbered) {
        name += '_';
        for (const char* p = info.param.messageTemplate; *p != '\0'; ++p) {
            if (*p == '{') name += "Open";
            if (*p == '}') name += "Close";
        }
    }
    return name;
}

class RendererTextTable : public testing::TestWithParam<TextCase> {};

TEST_P(RendererTextTable, RendersAsExpected) {
    const TextCase& c = GetParam();
    std::vector<LogValue> values;
    for (const std::string& text : c.values) {
        values.push_back(LogValue::From(text));
    }
    EXPECT_EQ(MessageTemplateRenderer::Render(c.messageTemplate, values), c.expected) << c.messageTemplate;
}

INSTANTIATE_TEST_SUITE_P(
    Holes, RendererTextTable,
    testing::Values(
        // Without values the text is written as it stands, escapes included.
        TextCase{"{0}", {}, "{0}"}, TextCase{"升级完成 {{x}} {", {}, "升级完成 {{x}} {"},
        TextCase{"{0} {1}", {"a"}, "a {1}"}, TextCase{"{1} then {0}", {"a", "b"}, "b then a"},
        TextCase{"{0}{0}", {"x"}, "xx"}, TextCase{"{2}", {"a", "b"}, "{2}"},
        TextCase{"{99999999999999999999}", {"a"}, "{99999999999999999999}"}, TextCase{"done", {"dropped"}, "done"},
        TextCase{"{name} is {age}", {"Bob", "42"}, "Bob is 42"},
        // One named hole makes every hole take the values in order of appearance.
        TextCase{"{1} {name}", {"a", "b"}, "a b"}, TextCase{"{a} {b} {a}", {"1", "2"}, "1 2 1"},
        TextCase{"{a} {b}", {"1"}, "1 {b}"}, TextCase{"{@device} {$id}", {"pad", "7"}, "pad 7"},
        TextCase{"{0:000} {1,-5}", {"a", "b"}, "a b"}, TextCase{"{{0}} {0}", {"v"}, "{0} v"},
        TextCase{"}} {{", {"v"}, "} {"},
        // Stray and malformed braces are text and never take a value.
        TextCase{"a { b", {"v"}, "a { b"}, TextCase{"a } b", {"v"}, "a } b"}, TextCase{"{", {"v"}, "{"},
        TextCase{"}", {"v"}, "}"}, TextCase{"{}", {"v"}, "{}"}, TextCase{"{ }", {"v"}, "{ }"},
        TextCase{"{0", {"v"}, "{0"}, TextCase{"{a b}", {"v"}, "{a b}"}, TextCase{"{:>10}", {"v"}, "{:>10}"},
        TextCase{"{0,x}", {"v"}, "{0,x}"}, TextCase{"{0:{1}}", {"a", "b"}, "{0:b}"},
        TextCase{"{\"key\":1} {0}", {"v"}, "{\"key\":1} v"}, TextCase{"{名字} {0}", {"v"}, "{名字} v"},
        // Values are text, never templates themselves.
        TextCase{"{0}", {"{1} {{"}, "{1} {{"}),
    caseName);

TEST(MessageTemplateRenderer, ValuesShowAsTextNumbersOrJson) {
    const char* nullText = nullptr;
    EXPECT_EQ(render("{0}|{1}|{2}|{3}|{4}", std::string("文本"), std::string_view("view"), "literal", nullText, 'c'),
              "文本|view|literal|null|c");
    EXPECT_EQ(render("{0}|{1}|{2}|{3}|{4}", 42, -7LL, 0.1, 1.5f, static_cast<unsigned char>(200)), "42|-7|0.1|1.5|200");
    EXPECT_EQ(render("{0}|{1}|{2}", true, false, nullptr), "True|False|null");
    EXPECT_EQ(render("{0}", std::filesystem::path("/tmp/Log - 20250307.log")), "/tmp/Log - 20250307.log");

    EXPECT_EQ(render("{0}", nlohmann::json{{"b", 1}, {"a", {1, 2}}}), R"({"a":[1,2],"b":1})");
    EXPECT_EQ(render("{0}", nlohmann::ordered_json{{"b", 1}, {"a", nullptr}}), R"({"b":1,"a":null})");
    EXPECT_EQ(render("{@0}", Firmware{"1.0.3", 1024}), R"({"Version":"1.0.3","Size":1024})");
    EXPECT_EQ(render("{0}", std::vector<int>{1, 2, 3}), "[1,2,3]");
    // A JSON string is text like any other: no quotes.
    EXPECT_EQ(render("{0}", nlohmann::json("plain")), "plain");
    // Invalid UTF-8 inside JSON is replaced rather than failing the line.
    EXPECT_EQ(render("{0}", nlohmann::json{{"k", std::string("\xff")}}), "{\"k\":\"\xEF\xBF\xBD\"}");
}

TEST(MessageTemplateRenderer, ExceptionValueShowsItsFullText) {
    EXPECT_EQ(render("失败: {0}", std::runtime_error("boom")), "失败: std::runtime_error: boom");
    EXPECT_EQ(render("失败: {0}", std::make_exception_ptr(std::invalid_argument("bad"))),
              "失败: std::invalid_argument: bad");
    EXPECT_EQ(render("失败: {0}", std::make_exception_ptr(42)), "失败: int");
    EXPECT_EQ(render("失败: {0}", std::exception_ptr{}), "失败: null");
}

}  // namespace
}  // namespace Dravin::Architecture::Logger
