/*
 * Crosses a table of parsers with tables of images and models, and checks that a parser refuses
 * what it does not convert and names the class it was handed. The tables are joined by text
 * labels: a parser row holds the label of the one image and the one model it accepts. The loops
 * skip those two and send the rest through namedIn, which turns the outcome of a call into a
 * string to compare with the class name written in the row.
 */
#include "Core/Architecture/Basic/Exceptions.h"
#include "Core/Profile/Models/LightProfileModel.h"
#include "Core/Profile/Models/ProfileModel.h"
#include "Core/Profile/Models/SampleProfileModel.h"
#include "Core/Profile/Templates/BirchPro/BasicProfileInfo.h"
#include "Core/Profile/Templates/BirchPro/Models/LightProfileModel.h"
#include "Core/Profile/Templates/BirchPro/Parsers/BasicProfileParser.h"
#include "Core/Profile/Templates/BirchPro/Parsers/RgbProfileParser.h"
#include "Core/Profile/Templates/BirchPro/RgbProfileInfo.h"
#include "Core/Profile/Templates/BirchProAir/BirchProAirRgbProfileInfo.h"
#include "Core/Profile/Templates/BirchProAir/Models/BirchProAirLightProfileModel.h"
#include "Core/Profile/Templates/BirchProAir/Parsers/BasicProfileParser.h"
#include "Core/Profile/Templates/BirchProAir/Parsers/RgbProfileParser.h"
#include "Core/Profile/Templates/CedarPro/BasicProfileInfo.h"
#include "Core/Profile/Templates/CedarPro/Parsers/BasicProfileParser.h"
#include "Core/Profile/Templates/CedarPro/Parsers/RgbProfileParser.h"
#include "Core/Profile/Templates/CedarPro/RgbProfileInfo.h"
#include "Core/Profile/Templates/Maple/MapleRgbProfileInfo.h"
#include "Core/Profile/Templates/Spruce/BasicProfileInfo.h"
#include "Core/Profile/Templates/Spruce/Parsers/BasicProfileParser.h"
#include "Core/Profile/Templates/Spruce/RgbProfileInfo.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

// A namespace of its own: the templates' class names repeat each other's, and sources
// compiled in the same batch bring some in with using-directives.
namespace WrongProfileTypeNames {

namespace Templates = Dravin::Profile::Templates;
namespace Models = Dravin::Profile::Models;
using Dravin::Architecture::Basic::ArgumentException;
using Templates::IDeviceProfile;
using Templates::Spruce::Parsers::IParser;

// What a refusal named: the argument name of "Wrong profile type", or what else happened.
std::string namedIn(const std::function<void()>& call) {
    // Only ArgumentException is turned into text here. An exception of another type leaves the
    // function and fails the test through the framework.
    try {
        call();
    } catch (const ArgumentException& e) {
        // The message must match in full. An ArgumentException raised for another reason comes
        // back with its own text, which equals no class name in the tables, so it cannot pass for
        // the expected refusal.
        if (std::string(e.what()) != "Wrong profile type") return std::string("another refusal: ") + e.what();
        return e.ParamName();
    }
    // Reached when the call returns normally, so a parser that accepts a foreign class shows up as
    // a readable mismatch.
    return "no refusal";
}

// An input for ToProfileModel. The label is the key that parser rows refer to and must be unique
// in its table, because className is not: three different classes here are all called
// BasicProfileInfo.
struct Image {
    const char* label;
    std::shared_ptr<const IDeviceProfile> image;
    const char* className;
};

// An input for ToDeviceProfile, keyed by label in the same way. Labels are looked up per table, so
// "BirchProAir light" can stand for an image in one and a model in the other.
struct Model {
    const char* label;
    std::shared_ptr<const Models::IProfileModel> model;
    const char* className;
};

struct Parser {
    const char* label;
    std::shared_ptr<IParser> parser;
    // The labels of the image and the model it converts.
    std::string image;
    std::string model;
};

// Every parser refuses every image and model class it does not convert, naming the class
// by its own name: never a namespace, never a template's arguments.
TEST(WrongProfileType, EveryParserNamesTheClassItReceived) {
    // These five are kept under their concrete types because each object goes into both tables,
    // once as a device profile and once as a profile model.
    const auto birchProAirLight = std::make_shared<Templates::BirchProAir::BirchProAirRgbProfileInfo>();
    const auto mapleLight = std::make_shared<Templates::Maple::MapleRgbProfileInfo>();
    const auto baseLight = std::make_shared<Templates::Spruce::RgbProfileInfo>();
    const auto cedarProLight = std::make_shared<Templates::CedarPro::RgbProfileInfo>();
    const auto birchProLight = std::make_shared<Templates::BirchPro::RgbProfileInfo>();
    const std::vector<Image> images{
        {"base basic", std::make_shared<Templates::Spruce::BasicProfileInfo>(), "BasicProfileInfo"},
        {"CedarPro basic", std::make_shared<Templates::CedarPro::BasicProfileInfo>(), "BasicProfileInfo"},
        {"BirchPro basic", std::make_shared<Templates::BirchPro::BasicProfileInfo>(), "BasicProfileInfo"},
        {"base light", baseLight, "RgbProfileInfo"},
        {"CedarPro light", cedarProLight, "RgbProfileInfo"},
        {"BirchPro light", birchProLight, "RgbProfileInfo"},
        {"BirchProAir light", birchProAirLight, "BirchProAirRgbProfileInfo"},
        {"Maple light", mapleLight, "MapleRgbProfileInfo"},
    };
    const std::vector<Model> models{
        {"basic", std::make_shared<Models::ProfileModel>(), "ProfileModel"},
        {"light", std::make_shared<Models::LightProfileModel>(), "LightProfileModel"},
        {"sample", std::make_shared<Models::SampleProfileModel>(), "SampleProfileModel"},
        {"BirchProAir light", std::make_shared<Templates::BirchProAir::Models::BirchProAirLightProfileModel>(),
         "BirchProAirLightProfileModel"},
        {"BirchPro light", std::make_shared<Templates::BirchPro::Models::LightProfileModel>(), "LightProfileModel"},
        // The light images are page profiles too.
        {"base light image", baseLight, "RgbProfileInfo"},
        {"CedarPro light image", cedarProLight, "RgbProfileInfo"},
        {"BirchPro light image", birchProLight, "RgbProfileInfo"},
        {"BirchProAir light image", birchProAirLight, "BirchProAirRgbProfileInfo"},
        {"Maple light image", mapleLight, "MapleRgbProfileInfo"},
    };
    // The last two strings of a row must repeat labels from the tables above exactly. With a
    // misspelt one nothing is skipped, and the parser is then expected to refuse the class it
    // converts.
    const std::vector<Parser> parsers{
        {"base basic", std::make_shared<Templates::Spruce::Parsers::BasicProfileParser>(), "base basic", "basic"},
        {"BirchProAir basic", std::make_shared<Templates::BirchProAir::Parsers::BasicProfileParser>(), "base basic",
         "basic"},
        {"BirchProAir light", std::make_shared<Templates::BirchProAir::Parsers::RgbProfileParser>(),
         "BirchProAir light", "BirchProAir light"},
        {"CedarPro basic", std::make_shared<Templates::CedarPro::Parsers::BasicProfileParser>(), "CedarPro basic",
         "basic"},
        {"CedarPro light", std::make_shared<Templates::CedarPro::Parsers::RgbProfileParser>(), "CedarPro light",
         "light"},
        {"BirchPro basic", std::make_shared<Templates::BirchPro::Parsers::BasicProfileParser>(), "BirchPro basic",
         "basic"},
        {"BirchPro light", std::make_shared<Templates::BirchPro::Parsers::RgbProfileParser>(), "BirchPro light",
         "BirchPro light"},
    };
    // Seven parsers meet eight images and ten models, less one of each: 49 refusals from
    // ToProfileModel and 63 from ToDeviceProfile.
    for (const Parser& p : parsers) {
        for (const Image& i : images) {
            // One side is a std::string, so this compares the text and not the pointers.
            if (i.label == p.image) continue;
            EXPECT_EQ(namedIn([&] { p.parser->ToProfileModel(*i.image); }), i.className)
                << p.label << " parser given the " << i.label << " image";
        }
        for (const Model& m : models) {
            if (m.label == p.model) continue;
            EXPECT_EQ(namedIn([&] { p.parser->ToDeviceProfile(*m.model); }), m.className)
                << p.label << " parser given the " << m.label << " model";
        }
    }
}

}  // namespace WrongProfileTypeNames
