#include "Core/Architecture/Basic/Exceptions.h"
#include "Core/Architecture/Basic/JsonColors.h"
#include "Core/Architecture/Basic/JsonMapper.h"
#include "Core/Architecture/Event/Object.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

using namespace Dravin::Architecture::Basic;
using Dravin::Architecture::Event::Object;
using nlohmann::ordered_json;

namespace {

enum class Shade : std::int32_t { Dark = 0, Light = 1 };

struct Point {
    std::int32_t x = 0;
    std::int32_t y = 0;
    static constexpr auto JsonFields() { return std::tuple{JsonField("x", &Point::x), JsonField("y", &Point::y)}; }
};

struct Base {
    std::optional<std::string> Name;
};

// Every kind of member, some with constructor defaults that are not zero.
struct Sample : Base {
    std::string Label = "L";
    std::string Action = "A";
    std::int32_t Count = 7;
    std::uint8_t Level = 0;
    bool On = false;
    double Ratio = 0;
    Shade Tone = Shade::Light;
    std::vector<std::string> Keys{"A"};
    std::optional<std::vector<Point>> Points;
    std::shared_ptr<Point> Origin;
    nlohmann::ordered_map<std::string, Point> Named;
    Object Any;
    std::optional<HSL> Color;

    static constexpr auto JsonFields() {
        return std::tuple{JsonField("Name", &Sample::Name),
                          JsonField("Label", &Sample::Label),
                          JsonField("Action", &Sample::Action, JsonNull::Refused),
                          JsonField("Count", &Sample::Count),
                          JsonField("level", &Sample::Level),
                          JsonField("On", &Sample::On),
                          JsonField("Ratio", &Sample::Ratio),
                          JsonField("Tone", &Sample::Tone),
                          JsonField("Keys", &Sample::Keys),
                          JsonField("Points", &Sample::Points),
                          JsonField("Origin", &Sample::Origin),
                          JsonField("Named", &Sample::Named),
                          JsonField("Any", &Sample::Any),
                          JsonField("Color", &Sample::Color)};
    }
};

struct Stop {
    std::int32_t Level = 5;
    static constexpr auto JsonFields() { return std::tuple{JsonField("Level", &Stop::Level)}; }
};

// A list whose users complete what is missing, beside one that is not.
struct Route {
    std::vector<Stop> Stops{Stop{1}};
    std::vector<Stop> Fixed{Stop{2}};
    static constexpr auto JsonFields() {
        return std::tuple{JsonField("Stops", &Route::Stops, JsonNull::AsEmpty), JsonField("Fixed", &Route::Fixed)};
    }
};

std::string formatError(const std::string& text) {
    try {
        JsonMapper::Parse<Sample>(text);
    } catch (const FormatException& error) {
        return error.what();
    }
    return "no error";
}

// The JSON form of `member` after reading `text` into a default Sample, or the error
// that reading gave, which must leave the record as it was.
std::string readBack(const std::string& text, const std::string& member) {
    Sample sample;
    try {
        JsonMapper::Populate(ordered_json::parse(text), sample);
    } catch (const FormatException& error) {
        const bool untouched = JsonMapper::ToJson(sample) == JsonMapper::ToJson(Sample());
        return std::string(error.what()) + (untouched ? "" : " (and the record was changed)");
    }
    return JsonMapper::ToJson(sample).at(member).dump();
}

}  // namespace

TEST(JsonMapper, WritesEveryMemberInDeclaredOrder) {
    Sample sample;
    sample.Named["b"] = Point{1, 2};
    sample.Named["a"] = Point{3, 4};
    sample.Any = Point{5, 6};
    EXPECT_EQ(
        JsonMapper::ToJson(sample).dump(),
        R"({"Name":null,"Label":"L","Action":"A","Count":7,"level":0,"On":false,"Ratio":0.0,"Tone":1,"Keys":["A"],"Points":null,)"
        R"("Origin":null,"Named":{"b":{"x":1,"y":2},"a":{"x":3,"y":4}},"Any":{"x":5,"y":6},"Color":null})");
}

TEST(JsonMapper, ReadsKeysRegardlessOfCaseAndKeepsDefaultsForMissingOnes) {
    const Sample sample =
        JsonMapper::Parse<Sample>(R"({"NAME":"pad","LEVEL":200,"unknown":[1,2],"on":true,"tone":0,"origin":{"X":9},)"
                                  R"("named":{"z":{"y":1},"y":{"x":2}},"color":{"h":120.5,"s":50,"l":25}})");
    EXPECT_EQ(sample.Name, "pad");
    EXPECT_EQ(sample.Level, 200);
    EXPECT_TRUE(sample.On);
    EXPECT_EQ(sample.Tone, Shade::Dark);
    EXPECT_EQ(sample.Count, 7) << "a missing key keeps the constructor's value";
    EXPECT_EQ(sample.Keys, std::vector<std::string>{"A"});
    ASSERT_TRUE(sample.Origin);
    EXPECT_EQ(sample.Origin->x, 9);
    ASSERT_EQ(sample.Named.size(), 2u);
    EXPECT_EQ(sample.Named.begin()->first, "z") << "document order is kept";
    EXPECT_EQ(sample.Named.at("y").x, 2);
    EXPECT_TRUE(sample.Any.IsNull());
    EXPECT_EQ(sample.Color, (HSL{120.5, 50, 25}));
}

TEST(JsonMapper, AMemberNamedTwiceTakesTheLaterValue) {
    EXPECT_EQ(JsonMapper::Parse<Sample>(R"({"count":1,"Count":2,"COUNT":3})").Count, 3);
}

TEST(JsonMapper, NullEmptiesOnlyWhatCanBeAbsent) {
    Sample sample;
    sample.Name = "x";
    sample.Origin = std::make_shared<Point>();
    sample.Points.emplace();
    sample.Any = 5;
    JsonMapper::Populate(ordered_json::parse(R"({"Name":null,"Origin":null,"Points":null,"Any":null})"), sample);
    EXPECT_FALSE(sample.Name);
    EXPECT_FALSE(sample.Origin);
    EXPECT_FALSE(sample.Points);
    EXPECT_TRUE(sample.Any.IsNull());
}

TEST(JsonMapper, AListDeclaredSoReadsNullAsEmptyAndNullItemsAsBuiltEmpty) {
    struct Case {
        const char* json;
        const char* result;  // both lists' JSON after reading, or the error
    };
    const std::vector<Case> cases{
        {R"({"Stops":null})", R"({"Stops":[],"Fixed":[{"Level":2}]})"},
        {R"({"stops":null})", R"({"Stops":[],"Fixed":[{"Level":2}]})"},
        {R"({"Stops":[{"Level":3},null,{}]})",
         R"({"Stops":[{"Level":3},{"Level":5},{"Level":5}],"Fixed":[{"Level":2}]})"},
        {R"({"Stops":[null],"Stops":[{"Level":4}]})", R"({"Stops":[{"Level":4}],"Fixed":[{"Level":2}]})"},
        {R"({"Stops":{}})", "JSON key 'Stops' must hold an array, not an object"},
        {R"({"Stops":[7]})", "JSON key 'Stops[0]' must hold an object, not the number 7"},
        {R"({"Stops":[null,{"Level":null}]})", "JSON key 'Stops[1].Level' must hold a 32-bit integer, not null"},
        {R"({"Fixed":null})", "JSON key 'Fixed' must hold an array, not null"},
        {R"({"Fixed":[null]})", "JSON key 'Fixed[0]' must hold an object, not null"},
    };
    for (const auto& c : cases) {
        std::string result;
        try {
            result = JsonMapper::ToJson(JsonMapper::Parse<Route>(c.json)).dump();
        } catch (const FormatException& error) {
            result = error.what();
        }
        EXPECT_EQ(result, c.result) << c.json;
    }
}

// Scalars convert between their JSON forms; what still does not fit is refused with its
// path and the kind of value found.
TEST(JsonMapper, ScalarsConvertBetweenFormsAndWhatDoesNotFitIsRefused) {
    struct Case {
        const char* json;
        const char* member;
        const char* result;  // the member's JSON form after reading, or the error
    };
    const std::vector<Case> cases{
        // text members
        {R"({"Label":"pad"})", "Label", R"("pad")"},
        {R"({"Label":17})", "Label", R"("17")"},
        {R"({"Label":-4})", "Label", R"("-4")"},
        {R"({"Label":2.5})", "Label", R"("2.5")"},
        {R"({"Label":true})", "Label", R"("true")"},
        {R"({"Label":false})", "Label", R"("false")"},
        {R"({"Label":null})", "Label", R"("")"},
        {R"({"Name":5})", "Name", R"("5")"},
        {R"({"Keys":["a",null,3]})", "Keys", R"(["a","","3"])"},
        {R"({"Action":3})", "Action", R"("3")"},
        {R"({"Label":{}})", "Label", "JSON key 'Label' must hold a string, not an object"},
        {R"({"Label":["a"]})", "Label", "JSON key 'Label' must hold a string, not an array"},
        {R"({"Action":null})", "Action", "JSON key 'Action' must hold a string, not null"},
        // integer members
        {R"({"Count":3.0})", "Count", "3"},
        {R"({"Count":-2147483648})", "Count", "-2147483648"},
        {R"({"Count":"3"})", "Count", "3"},
        {R"({"Count":" -12\t"})", "Count", "-12"},
        {R"({"Count":"3.0"})", "Count", "3"},
        {R"({"Count":"1e3"})", "Count", "1000"},
        {R"({"level":"255"})", "level", "255"},
        {R"({"Tone":"0"})", "Tone", "0"},
        {R"({"Count":2.5})", "Count", "JSON key 'Count' must hold a 32-bit integer, not the number 2.5"},
        {R"({"Count":"2.5"})", "Count", "JSON key 'Count' must hold a 32-bit integer, not a string"},
        {R"({"Count":3000000000})", "Count", "JSON key 'Count' must hold a 32-bit integer, not the number 3000000000"},
        {R"({"Count":"3000000000"})", "Count", "JSON key 'Count' must hold a 32-bit integer, not a string"},
        {R"({"level":256})", "level", "JSON key 'level' must hold an integer from 0 to 255, not the number 256"},
        {R"({"level":-1})", "level", "JSON key 'level' must hold an integer from 0 to 255, not the number -1"},
        {R"({"level":"-1"})", "level", "JSON key 'level' must hold an integer from 0 to 255, not a string"},
        {R"({"Count":null})", "Count", "JSON key 'Count' must hold a 32-bit integer, not null"},
        {R"({"Count":true})", "Count", "JSON key 'Count' must hold a 32-bit integer, not a boolean"},
        {R"({"Count":{}})", "Count", "JSON key 'Count' must hold a 32-bit integer, not an object"},
        {R"({"Tone":"Dark"})", "Tone", "JSON key 'Tone' must hold a 32-bit integer, not a string"},
        // texts that hold no number, as JSON writes one
        {R"({"Count":""})", "Count", "JSON key 'Count' must hold a 32-bit integer, not a string"},
        {R"({"Count":"+3"})", "Count", "JSON key 'Count' must hold a 32-bit integer, not a string"},
        {R"({"Count":"0x1F"})", "Count", "JSON key 'Count' must hold a 32-bit integer, not a string"},
        {R"({"Count":"3 4"})", "Count", "JSON key 'Count' must hold a 32-bit integer, not a string"},
        {R"({"Count":"-"})", "Count", "JSON key 'Count' must hold a 32-bit integer, not a string"},
        {R"({"Count":"[3]"})", "Count", "JSON key 'Count' must hold a 32-bit integer, not a string"},
        // floating members
        {R"({"Ratio":2})", "Ratio", "2.0"},
        {R"({"Ratio":"2.5"})", "Ratio", "2.5"},
        {R"({"Ratio":" -1e-3 "})", "Ratio", "-0.001"},
        {R"({"Ratio":"7"})", "Ratio", "7.0"},
        {R"({"Ratio":"1e400"})", "Ratio", "JSON key 'Ratio' must hold a number, not a string"},
        {R"({"Ratio":"NaN"})", "Ratio", "JSON key 'Ratio' must hold a number, not a string"},
        {R"({"Ratio":"2,5"})", "Ratio", "JSON key 'Ratio' must hold a number, not a string"},
        {R"({"Ratio":null})", "Ratio", "JSON key 'Ratio' must hold a number, not null"},
        {R"({"Ratio":false})", "Ratio", "JSON key 'Ratio' must hold a number, not a boolean"},
        {R"({"Color":{"H":"red"}})", "Color", "JSON key 'Color.H' must hold a number, not a string"},
        // true/false members
        {R"({"On":true})", "On", "true"},
        {R"({"On":1})", "On", "true"},
        {R"({"On":1.0})", "On", "true"},
        {R"({"On":0})", "On", "false"},
        {R"({"On":"TRUE"})", "On", "true"},
        {R"({"On":" false\n"})", "On", "false"},
        {R"({"On":"False"})", "On", "false"},
        {R"({"On":2})", "On", "JSON key 'On' must hold true or false, not the number 2"},
        {R"({"On":0.5})", "On", "JSON key 'On' must hold true or false, not the number 0.5"},
        {R"({"On":"1"})", "On", "JSON key 'On' must hold true or false, not a string"},
        {R"({"On":"yes"})", "On", "JSON key 'On' must hold true or false, not a string"},
        {R"({"On":"truely"})", "On", "JSON key 'On' must hold true or false, not a string"},
        {R"({"On":null})", "On", "JSON key 'On' must hold true or false, not null"},
        // shapes
        {R"({"Keys":{}})", "Keys", "JSON key 'Keys' must hold an array, not an object"},
        {R"({"Keys":["a",[]]})", "Keys", "JSON key 'Keys[1]' must hold a string, not an array"},
        {R"({"Points":[{"x":1},{"y":true}]})", "Points",
         "JSON key 'Points[1].y' must hold a 32-bit integer, not a boolean"},
        {R"({"Named":{"k":[]}})", "Named", "JSON key 'Named.k' must hold an object, not an array"},
        {R"({"Origin":"1"})", "Origin", "JSON key 'Origin' must hold an object, not a string"},
        {R"([1])", "", "the JSON document must hold an object, not an array"},
    };
    for (const auto& c : cases) EXPECT_EQ(readBack(c.json, c.member), c.result) << c.json;
}

TEST(JsonMapper, TextThatIsNotJsonIsRefused) {
    for (const char* notJson : {"{\"Name\": ", "{\"Count\": 4e400}", ""}) {
        EXPECT_EQ(formatError(notJson).rfind("the text is not valid JSON", 0), 0u) << notJson;
    }
}

TEST(JsonMapper, UntypedJsonNestedTooDeeplyIsRefused) {
    auto nested = [](std::size_t depth) {
        return R"({"Any":)" + std::string(depth, '[') + std::string(depth, ']') + "}";
    };
    EXPECT_EQ(JsonMapper::Parse<Sample>(nested(64)).Any.As<ordered_json>()->size(), 1u);
    EXPECT_EQ(formatError(nested(65)),
              "JSON key 'Any' must hold JSON nested at most 64 levels deep, not deeper nesting");
    EXPECT_EQ(formatError(nested(100000)).rfind("JSON key 'Any'", 0), 0u);
}

TEST(JsonMapper, AnyObjectComesBackAsUntypedJson) {
    Sample sample;
    sample.Any = Point{1, 2};
    const Sample back = JsonMapper::FromJson<Sample>(JsonMapper::ToJson(sample));
    const ordered_json* any = back.Any.As<ordered_json>();
    ASSERT_NE(any, nullptr);
    EXPECT_EQ(JsonMapper::FromJson<Point>(*any).y, 2);
}

TEST(JsonMapper, RecordsAlsoConvertThroughTheLibrary) {
    const ordered_json json = Point{3, 4};
    EXPECT_EQ(json.dump(), R"({"x":3,"y":4})");
    EXPECT_EQ(nlohmann::json::parse(R"({"X":5})").get<Point>().x, 5);
    EXPECT_EQ(Object(Point{7, 8}).ToJson().dump(), R"({"x":7,"y":8})");
}
