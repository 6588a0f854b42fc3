/*
 * Times the conversion of profile images between controller bytes and the page's JSON text for the
 * Spruce, CedarPro, BirchPro and BirchProAir templates. Synthetic bytes go into an image type,
 * through a parser or the image itself to a model, and from there to JSON text; the save direction
 * runs the same path backwards. Save benchmarks first run the read direction once, outside the
 * timed loop, to get their input text. Each benchmark builds its own bytes and parser, so none
 * depends on another's state or on the order they run in. They measure time and do not compare the
 * bytes written with those read.
 */
#include "Core/Architecture/Basic/JsonMapper.h"
#include "Core/Profile/Models/ProfileModel.h"
#include "Core/Profile/Templates/BirchPro/Models/LightProfileModel.h"
#include "Core/Profile/Templates/BirchPro/Parsers/RgbProfileParser.h"
#include "Core/Profile/Templates/BirchPro/RgbProfileInfo.h"
#include "Core/Profile/Templates/CedarPro/Models/PageLightProfile.h"
#include "Core/Profile/Templates/CedarPro/Parsers/BasicProfileParser.h"
#include "Core/Profile/Templates/CedarPro/Parsers/RgbProfileParser.h"
#include "Core/Profile/Templates/CedarPro/RgbProfileInfo.h"
#include "Core/Profile/Templates/BirchPro/BasicProfileInfo.h"
#include "Core/Profile/Templates/BirchPro/Parsers/BasicProfileParser.h"
#include "Core/Profile/Templates/BirchProAir/BirchProAirRgbProfileInfo.h"
#include "Core/Profile/Templates/BirchProAir/Models/BirchProAirLightProfileModel.h"
#include "Core/Profile/Templates/BirchProAir/Parsers/BasicProfileParser.h"
#include "Core/Profile/Templates/BirchProAir/Parsers/RgbProfileParser.h"
#include "Core/Profile/Templates/CedarPro/BasicProfileInfo.h"
#include "Core/Profile/Templates/Spruce/BasicProfileInfo.h"
#include "Core/Profile/Templates/Spruce/Parsers/BasicProfileParser.h"
#include "Core/Profile/Templates/Spruce/RgbProfileInfo.h"

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include <cstdint>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

using namespace Dravin::Profile::Templates::Spruce;
using Dravin::Architecture::Basic::JsonMapper;
using Dravin::Profile::Models::ProfileModel;

namespace {

// An image with a different value in most bytes, as a controller's would be.
std::vector<std::uint8_t> pattern(std::size_t length) {
    std::vector<std::uint8_t> bytes(length);
    // 37 is odd and so shares no factor with 256: the values run through all 256 bytes before they
    // repeat. The sequence starts 11, 48, 85, 122, and byte 256 is 11 again. It is the same on
    // every run, which keeps timings comparable.
    for (std::size_t i = 0; i < length; ++i) bytes[i] = static_cast<std::uint8_t>((i * 37 + 11) % 256);
    return bytes;
}

// Call this after the timed loop, because the iteration count is still zero before it. kIsRate
// makes the library divide the count by the measured time: 50,000 iterations in 0.5 s are reported
// as 100,000 per second. One iteration counts as one item, whatever its body does.
benchmark::Counter perSecond(const benchmark::State& state) {
    return benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

void BasicImageParseAndSerialize(benchmark::State& state) {
    const auto bytes = pattern(480);
    for (auto _ : state) {
        // Constructed inside the loop because parsing the bytes is half of what is timed; the
        // bytes themselves are made once, before the clock starts.
        BasicProfileInfo image(bytes);
        // DoNotOptimize makes the result count as used; without it the compiler could drop work
        // whose outcome nobody reads.
        benchmark::DoNotOptimize(image.Serialize());
    }
    state.counters["images/s"] = perSecond(state);
}
// The macro registers the function during static initialisation; a benchmark that is defined but
// not registered is never run.
BENCHMARK(BasicImageParseAndSerialize);

// What a read answer costs: 480 bytes to the page's JSON text.
void BasicImageToPageJson(benchmark::State& state) {
    const auto bytes = pattern(480);
    // Unqualified image and parser names mean the Spruce ones, through the using directive above;
    // the other families are spelled with their namespace. Reading needs no OrginalProfile, so it
    // stays unset here.
    Parsers::BasicProfileParser parser;
    for (auto _ : state) {
        BasicProfileInfo image(bytes);
        image.ProfileIndex = 1;
        benchmark::DoNotOptimize(parser.ToProfileModel(image)->ToJson().dump());
    }
    state.counters["profiles/s"] = perSecond(state);
}
BENCHMARK(BasicImageToPageJson);

// What a save costs: the page's JSON text to 480 bytes.
void PageJsonToBasicImage(benchmark::State& state) {
    Parsers::BasicProfileParser parser;
    // The save converts against an original image, so this is set before the loop and serves all
    // iterations. The text below is made from that same image, which means the page's model and
    // the original describe the same profile, as in a save without edits.
    parser.OrginalProfile = std::make_shared<BasicProfileInfo>(pattern(480));
    parser.OrginalProfile->ProfileIndex = 1;
    const std::string text = parser.ToProfileModel(*parser.OrginalProfile)->ToJson().dump();
    for (auto _ : state) {
        const auto model = JsonMapper::Parse<ProfileModel>(text);
        // The cast is unchecked: it relies on this parser returning a BasicProfileInfo behind the
        // base pointer. A parser that returned another type would give undefined behaviour here,
        // not a null pointer.
        const auto image = std::static_pointer_cast<BasicProfileInfo>(parser.ToDeviceProfile(model));
        benchmark::DoNotOptimize(image->Serialize());
    }
    state.counters["profiles/s"] = perSecond(state);
}
BENCHMARK(PageJsonToBasicImage);

// The light image travels as itself: 511 bytes to JSON text and back to bytes.
void LightImageJsonRoundTrip(benchmark::State& state) {
    auto bytes = pattern(511);
    // Byte 3 of each 124-byte block must lie within 0..20, but the pattern puts 122, 102, 82 and
    // 62 at offsets 3, 127, 251 and 375. All four become 10.
    for (std::size_t a = 0; a < 4; ++a) bytes[3 + 124 * a] = 10;
    for (auto _ : state) {
        const RgbProfileInfo image(bytes, true);
        const std::string text = image.ToJson().dump();
        // No parser and no original take part: the image type writes and reads the JSON itself.
        // Both directions make one iteration, so this rate is not comparable with that of a
        // one-way benchmark.
        benchmark::DoNotOptimize(RgbProfileInfo::FromPageJson(JsonMapper::ParseText(text))->Serialize());
    }
    state.counters["profiles/s"] = perSecond(state);
}
BENCHMARK(LightImageJsonRoundTrip);

namespace Cedar = Dravin::Profile::Templates::CedarPro;
namespace Birch = Dravin::Profile::Templates::BirchPro;

// A light image of `Image` whose speeds are all within 0..20, as the controllers send them.
template <typename Image>
std::vector<std::uint8_t> lightPattern() {
    auto bytes = pattern(static_cast<std::size_t>(Image::GetPacketLength()));
    // Chosen at compile time. The CedarPro image has five blocks, the last with its byte at offset
    // 499, where the pattern leaves 42. Any other image type gets the pattern unchanged, so a new
    // type with limited ranges needs a branch of its own.
    if constexpr (std::is_same_v<Image, Cedar::RgbProfileInfo>) {
        for (std::size_t a = 0; a < 5; ++a) bytes[3 + 124 * a] = 10;
    }
    return bytes;
}

template <typename Image>
void LightImageParseAndSerialize(benchmark::State& state) {
    const auto bytes = lightPattern<Image>();
    for (auto _ : state) {
        Image image(bytes, true);
        benchmark::DoNotOptimize(image.Serialize());
    }
    state.counters["images/s"] = perSecond(state);
}
// Name replaces the template spelling that the macro would otherwise record, so reports and
// filters show the family's name.
BENCHMARK(LightImageParseAndSerialize<Cedar::RgbProfileInfo>)->Name("CedarProLightImageParseAndSerialize");
BENCHMARK(LightImageParseAndSerialize<Birch::RgbProfileInfo>)->Name("BirchProLightImageParseAndSerialize");

// A read answer and a save of the CedarPro light profile through its parser: 635 bytes to
// the page's JSON text, and that text back to 635 bytes, five animations rebuilt from
// their presets, with the slot's image as original.
void CedarProLightImageToPageJson(benchmark::State& state) {
    const auto bytes = lightPattern<Cedar::RgbProfileInfo>();
    Cedar::Parsers::RgbProfileParser parser;
    for (auto _ : state) {
        const Cedar::RgbProfileInfo image(bytes, true);
        benchmark::DoNotOptimize(parser.ToProfileModel(image)->ToJson().dump());
    }
    state.counters["profiles/s"] = perSecond(state);
}
BENCHMARK(CedarProLightImageToPageJson);

void PageJsonToCedarProLightImage(benchmark::State& state) {
    auto bytes = lightPattern<Cedar::RgbProfileInfo>();
    // Byte 2 of the five blocks becomes 0, 1, 2, 3 and 4, where the pattern leaves 85, 65, 45, 25
    // and 5. This has to come before the original and the text are made, since both are built from
    // these bytes. The read benchmark above keeps the pattern's values.
    for (std::size_t a = 0; a < 5; ++a) bytes[2 + 124 * a] = static_cast<std::uint8_t>(a);
    Cedar::Parsers::RgbProfileParser parser;
    parser.OrginalProfile = std::make_shared<Cedar::RgbProfileInfo>(bytes, true);
    const std::string text = parser.ToProfileModel(*parser.OrginalProfile)->ToJson().dump();
    for (auto _ : state) {
        // The light page has its own model type, read from the parsed JSON by FromPageJson, where
        // the basic profiles go through JsonMapper::Parse. The parser takes the model itself here,
        // hence the dereference.
        const auto page = Cedar::Models::PageLightProfile::FromPageJson(JsonMapper::ParseText(text));
        benchmark::DoNotOptimize(
            std::static_pointer_cast<Cedar::RgbProfileInfo>(parser.ToDeviceProfile(*page))->Serialize());
    }
    state.counters["profiles/s"] = perSecond(state);
}
BENCHMARK(PageJsonToCedarProLightImage);

// The BirchPro light profile goes to the page as its animations: 534 bytes to JSON text
// and back to bytes.
void BirchProLightImageJsonRoundTrip(benchmark::State& state) {
    const auto bytes = lightPattern<Birch::RgbProfileInfo>();
    for (auto _ : state) {
        const Birch::RgbProfileInfo image(bytes, true);
        Birch::Models::LightProfileModel page;
        // The page model is filled by hand, without the parser. ExtendModule sits beside
        // LightProfile in the image, not inside it, so it is carried over separately in both
        // directions.
        page.Animations = image.LightProfile->Animations;
        page.ExtendModule = image.ExtendModule;
        const auto back = Birch::Models::LightProfileModel::FromPageJson(JsonMapper::ParseText(page.ToJson().dump()));
        Birch::RgbProfileInfo written;
        // The new image gets its own LightProfile first, because the next line stores the
        // animations through that pointer.
        written.LightProfile = std::make_shared<Birch::Models::LightProfile>();
        written.LightProfile->Animations = back->Animations;
        written.ExtendModule = back->ExtendModule;
        benchmark::DoNotOptimize(written.Serialize());
    }
    state.counters["profiles/s"] = perSecond(state);
}
BENCHMARK(BirchProLightImageJsonRoundTrip);

// A read answer and a save of the BirchPro light profile through its parser: 534 bytes to
// the page's JSON text, and that text back to 534 bytes with the slot's image as original.
void BirchProLightImageToPageJson(benchmark::State& state) {
    const auto bytes = lightPattern<Birch::RgbProfileInfo>();
    Birch::Parsers::RgbProfileParser parser;
    for (auto _ : state) {
        const Birch::RgbProfileInfo image(bytes, true);
        benchmark::DoNotOptimize(parser.ToProfileModel(image)->ToJson().dump());
    }
    state.counters["profiles/s"] = perSecond(state);
}
BENCHMARK(BirchProLightImageToPageJson);

void PageJsonToBirchProLightImage(benchmark::State& state) {
    Birch::Parsers::RgbProfileParser parser;
    // Original and text come from the same 534-byte image, which lightPattern leaves as the plain
    // pattern for this family.
    parser.OrginalProfile = std::make_shared<Birch::RgbProfileInfo>(lightPattern<Birch::RgbProfileInfo>(), true);
    const std::string text = parser.ToProfileModel(*parser.OrginalProfile)->ToJson().dump();
    for (auto _ : state) {
        const auto page = Birch::Models::LightProfileModel::FromPageJson(JsonMapper::ParseText(text));
        benchmark::DoNotOptimize(
            std::static_pointer_cast<Birch::RgbProfileInfo>(parser.ToDeviceProfile(*page))->Serialize());
    }
    state.counters["profiles/s"] = perSecond(state);
}
BENCHMARK(PageJsonToBirchProLightImage);

namespace Air = Dravin::Profile::Templates::BirchProAir;

void BirchProAirLightImageParseAndSerialize(benchmark::State& state) {
    const auto bytes = pattern(21);
    for (auto _ : state) {
        Air::BirchProAirRgbProfileInfo image(bytes, true);
        benchmark::DoNotOptimize(image.Serialize());
    }
    state.counters["images/s"] = perSecond(state);
}
BENCHMARK(BirchProAirLightImageParseAndSerialize);

// A read answer and a save of the BirchProAir light profile: 21 bytes to the page's JSON
// text, and that text back to 21 bytes.
void BirchProAirLightImageToPageJson(benchmark::State& state) {
    // Unlike the other read benchmarks, this one builds the image once, before the loop. The rate
    // therefore covers the conversion to JSON text but not the parsing of the 21 bytes.
    Air::BirchProAirRgbProfileInfo image(pattern(21), true);
    image.ProfileIndex = 32;
    Air::Parsers::RgbProfileParser parser;
    for (auto _ : state) benchmark::DoNotOptimize(parser.ToProfileModel(image)->ToJson().dump());
    state.counters["profiles/s"] = perSecond(state);
}
BENCHMARK(BirchProAirLightImageToPageJson);

void PageJsonToBirchProAirLightImage(benchmark::State& state) {
    Air::BirchProAirRgbProfileInfo read(pattern(21), true);
    // OrginalProfile stays unset, unlike in the other save benchmarks: the image is converted back
    // from the page's model alone.
    Air::Parsers::RgbProfileParser parser;
    const std::string text = parser.ToProfileModel(read)->ToJson().dump();
    for (auto _ : state) {
        // Parsed straight into the family's light model, not into the ProfileModel that the basic
        // profiles use.
        const auto model = JsonMapper::Parse<Air::Models::BirchProAirLightProfileModel>(text);
        benchmark::DoNotOptimize(
            std::static_pointer_cast<Air::BirchProAirRgbProfileInfo>(parser.ToDeviceProfile(model))->Serialize());
    }
    state.counters["profiles/s"] = perSecond(state);
}
BENCHMARK(PageJsonToBirchProAirLightImage);

// The BirchProAir family's basic profiles: the base image through the family's parser.
void BirchProAirBasicImageToPageJson(benchmark::State& state) {
    const auto bytes = pattern(480);
    Air::Parsers::BasicProfileParser parser;
    for (auto _ : state) {
        // This is the Spruce image type with its 480 bytes; only the parser belongs to
        // BirchProAir. Compared with BasicImageToPageJson, the difference in time is that of the
        // two parsers.
        BasicProfileInfo image(bytes);
        image.ProfileIndex = 1;
        benchmark::DoNotOptimize(parser.ToProfileModel(image)->ToJson().dump());
    }
    state.counters["profiles/s"] = perSecond(state);
}
BENCHMARK(BirchProAirBasicImageToPageJson);

void PageJsonToBirchProAirBasicImage(benchmark::State& state) {
    Air::Parsers::BasicProfileParser parser;
    // The original has to be a Spruce image too, and the cast in the loop expects the same type
    // back from this family's parser.
    parser.OrginalProfile = std::make_shared<BasicProfileInfo>(pattern(480));
    parser.OrginalProfile->ProfileIndex = 1;
    const std::string text = parser.ToProfileModel(*parser.OrginalProfile)->ToJson().dump();
    for (auto _ : state) {
        const auto model = JsonMapper::Parse<ProfileModel>(text);
        const auto image = std::static_pointer_cast<BasicProfileInfo>(parser.ToDeviceProfile(model));
        benchmark::DoNotOptimize(image->Serialize());
    }
    state.counters["profiles/s"] = perSecond(state);
}
BENCHMARK(PageJsonToBirchProAirBasicImage);

// The basic images of the 0..1000 templates, as the controllers send them.
template <typename Image>
void Level1000BasicImageParseAndSerialize(benchmark::State& state) {
    // The length comes from the image type, so one body serves families whose images differ in
    // size.
    const auto bytes = pattern(static_cast<std::size_t>(Image::GetPacketLength()));
    for (auto _ : state) {
        Image image(bytes);
        benchmark::DoNotOptimize(image.Serialize());
    }
    state.counters["images/s"] = perSecond(state);
}
BENCHMARK(Level1000BasicImageParseAndSerialize<Dravin::Profile::Templates::CedarPro::BasicProfileInfo>)
    ->Name("CedarProBasicImageParseAndSerialize");
BENCHMARK(Level1000BasicImageParseAndSerialize<Dravin::Profile::Templates::BirchPro::BasicProfileInfo>)
    ->Name("BirchProBasicImageParseAndSerialize");

// A read answer and a save of a basic profile of the 0..1000 templates through their
// parser: the image to the page's JSON text, and that text back to the image.
template <typename Parser>
void Level1000BasicImageToPageJson(benchmark::State& state) {
    using Image = typename Parser::Image;
    // The parser names its image type, so the parser is the only template argument and the two
    // cannot be mismatched.
    const auto bytes = pattern(static_cast<std::size_t>(Image::GetPacketLength()));
    Parser parser;
    for (auto _ : state) {
        Image image(bytes);
        image.ProfileIndex = 1;
        benchmark::DoNotOptimize(parser.ToProfileModel(image)->ToJson().dump());
    }
    state.counters["profiles/s"] = perSecond(state);
}
BENCHMARK(Level1000BasicImageToPageJson<Dravin::Profile::Templates::BirchPro::Parsers::BasicProfileParser>)
    ->Name("BirchProBasicImageToPageJson");
BENCHMARK(Level1000BasicImageToPageJson<Cedar::Parsers::BasicProfileParser>)->Name("CedarProBasicImageToPageJson");

template <typename Parser>
void PageJsonToLevel1000BasicImage(benchmark::State& state) {
    using Image = typename Parser::Image;
    Parser parser;
    // Set up as in PageJsonToBasicImage: original, index and text are made once, and only parsing
    // the text, converting the model and serializing the image are timed.
    parser.OrginalProfile = std::make_shared<Image>(pattern(static_cast<std::size_t>(Image::GetPacketLength())));
    parser.OrginalProfile->ProfileIndex = 1;
    const std::string text = parser.ToProfileModel(*parser.OrginalProfile)->ToJson().dump();
    for (auto _ : state) {
        const auto model = JsonMapper::Parse<ProfileModel>(text);
        benchmark::DoNotOptimize(std::static_pointer_cast<Image>(parser.ToDeviceProfile(model))->Serialize());
    }
    state.counters["profiles/s"] = perSecond(state);
}
BENCHMARK(PageJsonToLevel1000BasicImage<Dravin::Profile::Templates::BirchPro::Parsers::BasicProfileParser>)
    ->Name("PageJsonToBirchProBasicImage");
BENCHMARK(PageJsonToLevel1000BasicImage<Cedar::Parsers::BasicProfileParser>)->Name("PageJsonToCedarProBasicImage");

}  // namespace
