#include "Core/Profile/Templates/Spruce/Parsers/BasicProfileParser.h"

#include "Core/Architecture/Basic/Exceptions.h"
#include "Core/Architecture/Basic/JsonMapper.h"
#include "Core/Profile/Models/SampleKeyProfile.h"
#include "Core/Profile/Models/TriggerProfile.h"
#include "Core/Profile/Templates/Spruce/Parsers/SubParsers/BasicParser.h"
#include "Core/Profile/Templates/Spruce/Parsers/SubParsers/MapKeyParser.h"
#include "Core/Profile/Templates/Spruce/Parsers/SubParsers/MotionParser.h"
#include "Core/Profile/Templates/Spruce/Parsers/SubParsers/Required.h"
#include "Core/Profile/Templates/Spruce/Parsers/SubParsers/StickParser.h"
#include "Core/Profile/Templates/Spruce/Parsers/SubParsers/TriggerParser.h"
#include "Core/Profile/Templates/Spruce/Parsers/WrongProfileType.h"
#include "Core/Profile/Templates/Spruce/ProfileNumber.h"

#include <fmt/format.h>

#include <string>
#include <string_view>
#include <utility>

namespace Dravin::Profile::Templates::Spruce::Parsers {

using Architecture::Basic::JsonMapper;
using Architecture::Event::Object;
using Profile::Models::ProfileModel;
using Profile::Models::SampleKeyProfile;
using Profile::Models::TriggerProfile;
using namespace SubParsers;

namespace {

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

template <typename Record>
Record fromJson(const Object& value) {
    return JsonMapper::FromJson<Record>(value.ToJson());
}

SampleKeyProfile buttonOf(const Object& value) {
    if (const auto* typed = value.As<SampleKeyProfile>()) return *typed;
    return fromJson<SampleKeyProfile>(value);
}

}  // namespace

std::shared_ptr<Profile::Models::IProfileModel> BasicProfileParser::ToProfileModel(const IDeviceProfile& profile) {
    const auto* image = dynamic_cast<const BasicProfileInfo*>(&profile);
    if (image == nullptr) WrongProfileType::Raise(typeid(profile));

    auto model = std::make_shared<ProfileModel>();
    model->ProfileId = ToString(static_cast<ProfileNumber>(image->ProfileIndex));
    model->ProfileIndex = image->ProfileIndex;
    model->BasicInfo = BasicParser::ToAppModel(*image);
    for (const auto& key : image->KeyProfiles) {
        const auto& keyProfile = Required(key, "a key profile");
        SampleKeyProfile button;
        button.key = MapKeyParser::GetAppModel(keyProfile);
        add(model->KeyProfiles, keyProfile.KeyName, Object(std::move(button)));
    }
    add(model->KeyProfiles, "L2", Object(TriggerParser::GetAppModel(Required(image->L2, "L2"))));
    add(model->KeyProfiles, "R2", Object(TriggerParser::GetAppModel(Required(image->R2, "R2"))));
    add(model->Sticks, "Left", StickParser::GetAppModel(Required(image->Left, "Left"), "Left"));
    add(model->Sticks, "Right", StickParser::GetAppModel(Required(image->Right, "Right"), "Right"));
    add(model->Motion, "Aim", MotionParser::GetAppModel(Required(image->Aim, "Aim")));
    add(model->Motion, "Tilt", MotionParser::GetAppModel(Required(image->Tilt, "Tilt")));
    return model;
}

std::shared_ptr<IDeviceProfile> BasicProfileParser::ToDeviceProfile(const Profile::Models::IProfileModel& model) {
    const auto* page = dynamic_cast<const ProfileModel*>(&model);
    if (page == nullptr) WrongProfileType::Raise(typeid(model));
    if (!OrginalProfile) {
        throw Architecture::Basic::InvalidOperationException(
            "OrginalProfile is not set: without the slot's image from the controller its pedals and wheel are "
            "unknown");
    }

    auto image = std::make_shared<BasicProfileInfo>();
    image->BasicModule = BasicParser::ToDeviceModel(*page);
    for (const std::string_view name : BasicProfileInfo::NORMAL_KEYS) {
        const SampleKeyProfile button = buttonOf(entry(page->KeyProfiles, "KeyProfiles", name));
        image->KeyProfiles.push_back(MapKeyParser::GetDeviceModel(Required(button.key, std::string(name) + ".key")));
    }
    image->L2 = TriggerParser::GetDeviceModel(fromJson<TriggerProfile>(entry(page->KeyProfiles, "KeyProfiles", "L2")));
    image->R2 = TriggerParser::GetDeviceModel(fromJson<TriggerProfile>(entry(page->KeyProfiles, "KeyProfiles", "R2")));
    image->LeftPedal = OrginalProfile->LeftPedal;
    image->RightPedal = OrginalProfile->RightPedal;
    image->Left = StickParser::GetDeviceModel(entry(page->Sticks, "Sticks", "Left"));
    image->Right = StickParser::GetDeviceModel(entry(page->Sticks, "Sticks", "Right"));
    image->Wheel = OrginalProfile->Wheel;
    image->Aim = MotionParser::GetDeviceModel(entry(page->Motion, "Motion", "Aim"));
    image->Tilt = MotionParser::GetDeviceModel(entry(page->Motion, "Motion", "Tilt"));
    return image;
}

}  // namespace Dravin::Profile::Templates::Spruce::Parsers
