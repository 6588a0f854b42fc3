/*
 * Writes a small struct to JSON and reads it back, checking the exact compact text, the equality
 * of the result and the FormatException for text that is cut off.
 */
#include "Core/Architecture/Basic/Exceptions.h"
#include "Core/Architecture/Basic/JsonField.h"
#include "Core/Architecture/Basic/JsonUtil.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <tuple>
#include <vector>

namespace Dravin::Architecture::Basic {
namespace {

struct Slot {
    std::int32_t Index = 0;
    std::string Title;
    std::vector<std::int32_t> Keys;

    bool operator==(const Slot&) const = default;

    // The order of the tuple is the order of the properties in the expected text, so swapping two
    // entries breaks the comparison.
    static constexpr auto JsonFields() {
        return std::tuple{JsonField("Index", &Slot::Index), JsonField("Title", &Slot::Title),
                          JsonField("Keys", &Slot::Keys)};
    }
};

TEST(JsonUtil, WritesCompactJsonAndReadsItBack) {
    const Slot slot{3, "手柄 \"A\"", {1, 2}};
    const std::string text = JsonUtil::ToJson(slot);
    EXPECT_EQ(text, R"({"Index":3,"Title":"手柄 \"A\"","Keys":[1,2]})");
    EXPECT_EQ(JsonUtil::ToObject<Slot>(text), slot);
    EXPECT_THROW(JsonUtil::ToObject<Slot>("{\"Index\":"), FormatException);
}

}  // namespace
}  // namespace Dravin::Architecture::Basic
