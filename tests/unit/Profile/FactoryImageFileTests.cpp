#include "ProfileFixtures.h"
#include "fixtures/profiles/BirchProAirImages.h"
#include "fixtures/profiles/Level1000ParserImages.h"
#include "fixtures/profiles/LightImages.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;
namespace Images = Dravin::Testing::ProfileImages;
namespace Fixtures = Dravin::Testing::ProfileFixtures;

std::filesystem::path FactoryFile(const std::string& model, int slot) {
    return std::filesystem::path(__FILE__).parent_path().parent_path().parent_path().parent_path() / "Simulator" /
           "FactoryImages" / model / (std::to_string(slot) + ".hex");
}

// The bytes of a factory file, read here on their own rather than by the simulator.
Bytes ReadHex(const std::filesystem::path& file) {
    std::ifstream in(file);
    EXPECT_TRUE(in) << file;
    Bytes bytes;
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream words(line.substr(0, line.find('#')));
        for (std::string word; words >> word;)
            bytes.push_back(static_cast<std::uint8_t>(std::stoul(word, nullptr, 16)));
    }
    return bytes;
}

}  // namespace

// The simulated controllers start with these images, so a page test against the simulator
// reads what the template tests parse, and a save from the page gives each image back.
TEST(FactoryImageFiles, EqualTheirFixturesByteForByte) {
    struct Case {
        std::string model;
        Bytes profile;
        Bytes light;
    };
    const Bytes basic = Fixtures::cleanBasicImage();
    // The BirchProAir family reads its game profiles with its own parser.
    const Bytes family = Images::WithBirchProAirExtend(basic);
    const std::vector<Case> cases = {
        {"RowanPro", basic, Fixtures::cleanLightImage()},
        {"CedarPro", Images::CedarProParserImage(), Images::cedarProPresetLightImage()},
        {"BirchProAir", family, Images::BirchProAirLightImage()},
        {"RowanLite", family, {}},
        {"Maple", family, Fixtures::cleanLightImage()},
        {"Birch", family, {}},
        {"RowanLitePlus", family, {}},
        {"BirchPro", Images::BirchProParserImage(), Images::birchProLightImage()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.model);
        for (int slot = 1; slot <= 5; ++slot)
            EXPECT_EQ(ReadHex(FactoryFile(c.model, slot)), c.profile) << "slot " << slot;
        EXPECT_EQ(std::filesystem::exists(FactoryFile(c.model, 32)), !c.light.empty());
        if (!c.light.empty()) {
            EXPECT_EQ(ReadHex(FactoryFile(c.model, 32)), c.light);
        }
    }
}
