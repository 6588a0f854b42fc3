#pragma once

#include "Core/Architecture/Basic/Exceptions.h"
#include "Core/Architecture/Basic/JsonMapper.h"
#include "Core/Architecture/Basic/JsonPath.h"
#include "Core/Architecture/Event/Object.h"
#include "Core/Profile/Models/ProfileModel.h"
#include "Core/Profile/Models/SampleKeyProfile.h"
#include "Core/Profile/ProfileNumber.h"
#include "Core/Profile/Templates/Spruce/Parsers/IParser.h"
#include "Core/Profile/Templates/Spruce/Parsers/SubParsers/Required.h"
#include "Core/Profile/Templates/Spruce/Parsers/WrongProfileType.h"

#include <fmt/format.h>

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace Dravin::Profile::Templates::Spruce::Parsers {

namespace BasicProfileStepsDetail {

template <typename Map, typename Value>
void add(Map& map, const std::string& key, Value&& value) {
    if (!map.emplace(key, std::forward<Value>(value)).second) {
        throw Architecture::Basic::ArgumentException(
            fmt::format("An item with the same key has already been added. Key: {}", key), "key");
    }
}

template <typename Map>
const auto& entry(const Map& map, std::string_view mapName, std::string_view key) {
    const auto found = map.find(std::string(key));
    if (found == map.end()) {
        throw Architecture::Basic::KeyNotFoundException(
            fmt::format("The given key '{}' was not present in {}", key, mapName));
    }
    return found->second;
}

// An entry of the page's key map read as `Record`; errors name it ("KeyProfiles.L2.…").
template <typename Record>
Record fromJson(const Architecture::Event::Object& value, std::string_view mapName, std::string_view key) {
    const Architecture::Basic::JsonPath document;
    const Architecture::Basic::JsonPath map = document.Key(mapName);
    return Architecture::Basic::JsonMapper::FromJson<Record>(value.ToJson(), map.Key(key));
}

inline Profile::Models::SampleKeyProfile buttonOf(const Architecture::Event::Object& value, std::string_view mapName,
                                                  std::string_view key) {
    if (const auto* typed = value.As<Profile::Models::SampleKeyProfile>()) return *typed;
    return fromJson<Profile::Models::SampleKeyProfile>(value, mapName, key);
}

}  // namespace BasicProfileStepsDetail

// The conversion between a basic profile image and the page's ProfileModel, the same steps
// for every template:
//
// To the model: BasicInfo; KeyProfiles, one SampleKeyProfile per button of the image in
// image order, then "L2" and "R2"; the touch-pad keys, when the image has them, in
// TouchKeyProfiles (empty otherwise); Sticks "Left", "Right"; Motion "Aim", "Tilt". The
// pedals and the wheel are not shown to the page.
//
// To the image: the same entries read back (typed records as they are, the page's JSON
// objects read as the record expected; "L2" and "R2" always through their JSON), other
// entries ignored, ProfileIndex left 0. The pedals and the wheel are those of
// OrginalProfile, which must be set: the owner sets it to the slot's last image read from
// the controller just before each ToDeviceProfile, with no wait in between, so two saves
// cannot interleave on it.
//
// A template gives its differences as the Variation (SpruceBasicProfile is the base
// template's; the others derive from it and replace what differs):
//   Image                     the image class, with NORMAL_KEYS and the blocks above
//   Trigger                   the page's record of "L2" and "R2"
//   Keys, Sticks, Motions     the sub-parsers of buttons, sticks and motion sensors
//   BasicToModel(image), TriggerToModel(block, image, isL2), TriggerToImage(record)
//   TriggersFirst             whether the basic settings depend on the two trigger records:
//                             then both are read from the page before anything else is
//                             converted, and given as BasicToImage(model, L2, R2);
//                             otherwise BasicToImage(model)
// An image that declares TOUCHPAD_KEYS has its TouchKeyProfiles converted like buttons,
// right after them.
template <typename Variation>
class BasicProfileParserOf : public IParser {
public:
    using Image = typename Variation::Image;

    std::shared_ptr<Image> OrginalProfile;

    // A ProfileModel; "Wrong profile type" for any image but an Image, and an
    // ArgumentException for two key profiles of one name.
    std::shared_ptr<Profile::Models::IProfileModel> ToProfileModel(const IDeviceProfile& profile) override;

    // An Image built in memory; "Wrong profile type" for any model but a ProfileModel,
    // InvalidOperationException without OrginalProfile or with a missing part,
    // KeyNotFoundException naming a missing entry, FormatException for an entry that does
    // not read as its record.
    std::shared_ptr<IDeviceProfile> ToDeviceProfile(const Profile::Models::IProfileModel& model) override;

protected:
    BasicProfileParserOf() = default;

private:
    static constexpr bool hasTouchKeys = requires { Image::TOUCHPAD_KEYS; };

    template <typename Blocks>
    static void keysToModel(const Blocks& blocks, Profile::Models::ProfileModel::KeyProfileMap& map) {
        for (const auto& key : blocks) {
            const auto& keyProfile = SubParsers::Required(key, "a key profile");
            Profile::Models::SampleKeyProfile button;
            button.key = Variation::Keys::GetAppModel(keyProfile);
            BasicProfileStepsDetail::add(map, keyProfile.KeyName, Architecture::Event::Object(std::move(button)));
        }
    }

    template <typename Names, typename Blocks>
    static void keysToImage(const Names& names, const Profile::Models::ProfileModel::KeyProfileMap& map,
                            std::string_view mapName, Blocks& blocks) {
        for (const std::string_view name : names) {
            const auto button =
                BasicProfileStepsDetail::buttonOf(BasicProfileStepsDetail::entry(map, mapName, name), mapName, name);
            const auto& key = SubParsers::Required(button.key, std::string(name) + ".key");
            blocks.push_back(Variation::Keys::GetDeviceModel(key));
        }
    }

    static typename Variation::Trigger triggerOf(const Profile::Models::ProfileModel& page, std::string_view name) {
        return BasicProfileStepsDetail::fromJson<typename Variation::Trigger>(
            BasicProfileStepsDetail::entry(page.KeyProfiles, "KeyProfiles", name), "KeyProfiles", name);
    }
};

template <typename Variation>
std::shared_ptr<Profile::Models::IProfileModel> BasicProfileParserOf<Variation>::ToProfileModel(
    const IDeviceProfile& profile) {
    using BasicProfileStepsDetail::add;
    using SubParsers::Required;
    const auto* image = dynamic_cast<const Image*>(&profile);
    if (image == nullptr) WrongProfileType::Raise(typeid(profile));

    auto model = std::make_shared<Profile::Models::ProfileModel>();
    model->ProfileId = ToString(static_cast<ProfileNumber>(image->ProfileIndex));
    model->ProfileIndex = image->ProfileIndex;
    model->BasicInfo = Variation::BasicToModel(*image);
    keysToModel(image->KeyProfiles, model->KeyProfiles);
    if constexpr (hasTouchKeys) {
        keysToModel(image->TouchKeyProfiles, model->TouchKeyProfiles);
    }
    using Architecture::Event::Object;
    add(model->KeyProfiles, "L2", Object(Variation::TriggerToModel(Required(image->L2, "L2"), *image, true)));
    add(model->KeyProfiles, "R2", Object(Variation::TriggerToModel(Required(image->R2, "R2"), *image, false)));
    add(model->Sticks, "Left", Variation::Sticks::GetAppModel(Required(image->Left, "Left"), "Left"));
    add(model->Sticks, "Right", Variation::Sticks::GetAppModel(Required(image->Right, "Right"), "Right"));
    add(model->Motion, "Aim", Variation::Motions::GetAppModel(Required(image->Aim, "Aim")));
    add(model->Motion, "Tilt", Variation::Motions::GetAppModel(Required(image->Tilt, "Tilt")));
    return model;
}

template <typename Variation>
std::shared_ptr<IDeviceProfile> BasicProfileParserOf<Variation>::ToDeviceProfile(
    const Profile::Models::IProfileModel& model) {
    using BasicProfileStepsDetail::entry;
    const auto* page = dynamic_cast<const Profile::Models::ProfileModel*>(&model);
    if (page == nullptr) WrongProfileType::Raise(typeid(model));
    if (!OrginalProfile) {
        throw Architecture::Basic::InvalidOperationException(
            "OrginalProfile is not set: without the slot's image from the controller its pedals and wheel are "
            "unknown");
    }

    auto image = std::make_shared<Image>();
    std::optional<typename Variation::Trigger> l2;
    std::optional<typename Variation::Trigger> r2;
    if constexpr (Variation::TriggersFirst) {
        l2 = triggerOf(*page, "L2");
        r2 = triggerOf(*page, "R2");
        image->BasicModule = Variation::BasicToImage(*page, *l2, *r2);
    } else {
        image->BasicModule = Variation::BasicToImage(*page);
    }
    keysToImage(Image::NORMAL_KEYS, page->KeyProfiles, "KeyProfiles", image->KeyProfiles);
    if constexpr (hasTouchKeys) {
        keysToImage(Image::TOUCHPAD_KEYS, page->TouchKeyProfiles, "TouchKeyProfiles", image->TouchKeyProfiles);
    }
    image->L2 = Variation::TriggerToImage(l2 ? *l2 : triggerOf(*page, "L2"));
    image->R2 = Variation::TriggerToImage(r2 ? *r2 : triggerOf(*page, "R2"));
    image->LeftPedal = OrginalProfile->LeftPedal;
    image->RightPedal = OrginalProfile->RightPedal;
    image->Left = Variation::Sticks::GetDeviceModel(entry(page->Sticks, "Sticks", "Left"));
    image->Right = Variation::Sticks::GetDeviceModel(entry(page->Sticks, "Sticks", "Right"));
    image->Wheel = OrginalProfile->Wheel;
    image->Aim = Variation::Motions::GetDeviceModel(entry(page->Motion, "Motion", "Aim"));
    image->Tilt = Variation::Motions::GetDeviceModel(entry(page->Motion, "Motion", "Tilt"));
    return image;
}

}  // namespace Dravin::Profile::Templates::Spruce::Parsers
