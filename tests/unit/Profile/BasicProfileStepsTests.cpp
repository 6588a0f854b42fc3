/*
 * Runs the shared profile conversion on an image type other than the basic one, to show that the
 * parser template works with any image that offers the expected members. The image adds a list of
 * touch-pad keys, and a variation type replaces the steps that depend on the image class while
 * inheriting the rest. The test converts image to model, model to JSON and back to an image,
 * comparing single blocks because the general settings are left out.
 */
#include "Core/Architecture/Basic/Exceptions.h"
#include "Core/Architecture/Basic/JsonMapper.h"
#include "Core/Profile/Models/ProfileModel.h"
#include "Core/Profile/Models/SampleKeyProfile.h"
#include "Core/Profile/Templates/IDeviceProfile.h"
#include "Core/Profile/Templates/Spruce/BasicProfileInfo.h"
#include "Core/Profile/Templates/Spruce/Parsers/BasicProfileParser.h"
#include "ProfileFixtures.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace Page = Dravin::Profile::Models;
namespace Templates = Dravin::Profile::Templates;
namespace SpruceParsers = Dravin::Profile::Templates::Spruce::Parsers;

namespace {

// A basic image with touch-pad keys beside the buttons, made of the base template's blocks.
struct TouchPadImage final : Templates::IDeviceProfile {
    // The key names come from these static arrays, so the order here has to match the order of the
    // blocks in KeyProfiles and TouchKeyProfiles.
    static constexpr auto NORMAL_KEYS = Templates::Spruce::BasicProfileInfo::NORMAL_KEYS;
    static constexpr std::array<std::string_view, 2> TOUCHPAD_KEYS{"TouchPadLeft", "TouchPadRight"};

    std::shared_ptr<Templates::Spruce::Models::BasicModule> BasicModule;
    std::vector<std::shared_ptr<Templates::Spruce::Models::KeyProfile>> KeyProfiles;
    std::vector<std::shared_ptr<Templates::Spruce::Models::KeyProfile>> TouchKeyProfiles;
    std::shared_ptr<Templates::Spruce::Models::TriggerKeyProfile> L2, R2, LeftPedal, RightPedal;
    std::shared_ptr<Templates::Spruce::Models::StickKeyProfile> Left, Right, Wheel;
    std::shared_ptr<Templates::Spruce::Models::SensorModule> Aim, Tilt;

    // The base image's blocks, with its buttons "L1" and "R1" as the touch-pad keys.
    static TouchPadImage Of(const Templates::Spruce::BasicProfileInfo& base) {
        TouchPadImage image;
        image.BasicModule = base.BasicModule;
        image.KeyProfiles = base.KeyProfiles;
        for (const auto k : {4, 5}) {
            // The block is copied before it is renamed. Setting KeyName through the shared pointer
            // would also rename button "L1" or "R1" in the base image. Index 4 becomes
            // "TouchPadLeft" and index 5 "TouchPadRight".
            auto key = std::make_shared<Templates::Spruce::Models::KeyProfile>(*base.KeyProfiles[k]);
            key->KeyName = std::string(TOUCHPAD_KEYS[k - 4]);
            image.TouchKeyProfiles.push_back(key);
        }
        image.L2 = base.L2, image.R2 = base.R2, image.LeftPedal = base.LeftPedal, image.RightPedal = base.RightPedal;
        image.Left = base.Left, image.Right = base.Right, image.Wheel = base.Wheel;
        image.Aim = base.Aim, image.Tilt = base.Tilt;
        return image;
    }
};

// Static members declared here hide the inherited ones of the same name, and the parser template
// picks them up through its type argument.
struct TouchPadVariation : SpruceParsers::SpruceBasicProfile {
    using Image = TouchPadImage;

    static Page::BasicInfo BasicToModel(const TouchPadImage&) { return {}; }
    // The null module means that an image made by this parser cannot be judged by serializing it
    // as a whole.
    static std::shared_ptr<Templates::Spruce::Models::BasicModule> BasicToImage(const Page::ProfileModel&) {
        return nullptr;
    }
    static Trigger TriggerToModel(const Templates::Spruce::Models::TriggerKeyProfile& block, const TouchPadImage&,
                                  bool isL2) {
        // The inherited step expects the basic image type, so it is given an empty one; the result
        // then rests on the trigger block and isL2.
        Templates::Spruce::BasicProfileInfo image;
        return SpruceBasicProfile::TriggerToModel(block, image, isL2);
    }
};

class TouchPadParser final : public SpruceParsers::BasicProfileParserOf<TouchPadVariation> {};

std::shared_ptr<Page::ProfileModel> touchPadModel(const TouchPadImage& image) {
    return std::dynamic_pointer_cast<Page::ProfileModel>(TouchPadParser().ToProfileModel(image));
}

}  // namespace

TEST(BasicProfileSteps, TouchPadKeysFollowTheButtonsBothWays) {
    const Templates::Spruce::BasicProfileInfo base(Dravin::Testing::ProfileFixtures::cleanBasicImage());
    const auto image = TouchPadImage::Of(base);
    const auto model = touchPadModel(image);
    EXPECT_EQ(Dravin::Testing::ProfileFixtures::keysOf(model->TouchKeyProfiles),
              (std::vector<std::string>{"TouchPadLeft", "TouchPadRight"}));
    // 20 buttons plus L2 and R2; the touch-pad keys stay in their own map and do not add to this
    // count.
    EXPECT_EQ(model->KeyProfiles.size(), 22u);
    EXPECT_EQ(model->TouchKeyProfiles.at("TouchPadRight").ToJson(), model->KeyProfiles.at("R1").ToJson());

    TouchPadParser parser;
    parser.OrginalProfile = std::make_shared<TouchPadImage>(image);
    const auto page = Dravin::Architecture::Basic::JsonMapper::FromJson<Page::ProfileModel>(model->ToJson());
    const auto back = std::dynamic_pointer_cast<TouchPadImage>(parser.ToDeviceProfile(page));
    ASSERT_EQ(back->TouchKeyProfiles.size(), 2u);
    // The bytes equal those of the button although the names differ, since a block's name is not
    // part of what it writes.
    EXPECT_EQ(back->TouchKeyProfiles[0]->Serialize(), base.KeyProfiles[4]->Serialize());
    EXPECT_EQ(back->TouchKeyProfiles[1]->Serialize(), base.KeyProfiles[5]->Serialize());
    EXPECT_EQ(back->KeyProfiles.size(), 20u);

    // Works on a copy, so the page stays complete. The message names the map as well as the key,
    // which tells a missing touch-pad key from a missing button.
    auto missing = page;
    missing.TouchKeyProfiles.erase("TouchPadLeft");
    try {
        parser.ToDeviceProfile(missing);
        ADD_FAILURE();
    } catch (const Dravin::Architecture::Basic::KeyNotFoundException& e) {
        EXPECT_EQ(std::string(e.what()), "The given key 'TouchPadLeft' was not present in TouchKeyProfiles");
    }
}
