/*
 * Builds the profile template that the family's models pass to ProfileProxy, in three layers.
 * Template makes the base, WithOldFirmwareRule adds a second report parser to it, and
 * WithUnreadLight adds start and light rules to that. A change in an inner layer therefore reaches
 * the outer ones too. Each call returns a new template that owns its parts.
 */
#include "Core/Devices/BirchProAir/Family.h"

#include "Core/Architecture/Basic/JsonMapper.h"
#include "Core/Devices/BasicProfileSlot.h"
#include "Core/Devices/BirchProAir/GamepadStateParseService.h"
#include "Core/Devices/Input/XBoxXControllerKeyParser.h"
#include "Core/Devices/ParsedLightSlot.h"
#include "Core/Profile/Templates/BirchProAir/BirchProAirRgbProfileInfo.h"
#include "Core/Profile/Templates/BirchProAir/Commander.h"
#include "Core/Profile/Templates/BirchProAir/Models/BirchProAirLightProfileModel.h"
#include "Core/Profile/Templates/BirchProAir/Parsers/BasicProfileParser.h"
#include "Core/Profile/Templates/BirchProAir/Parsers/RgbProfileParser.h"
#include "Core/Profile/Templates/Spruce/BasicProfileInfo.h"

#include <memory>
#include <string>
#include <utility>

namespace Dravin::Devices::BirchProAir {

namespace {

// The page's light profile, as the light slot reads it.
struct BirchProAirLightPage {
    // Maps the page's JSON to the light model; the light slot below takes this type as its page
    // side.
    static std::shared_ptr<const Profile::Templates::BirchProAir::Models::BirchProAirLightProfileModel> FromPageJson(
        const nlohmann::ordered_json& profile) {
        using Model = Profile::Templates::BirchProAir::Models::BirchProAirLightProfileModel;
        return std::make_shared<Model>(Architecture::Basic::JsonMapper::FromJson<Model>(profile));
    }
};

}  // namespace

ProfileProxy::Template Family::Template() {
    namespace Air = Profile::Templates::BirchProAir;
    auto commander = std::make_unique<const Air::Commander>();
    // Read before the commander is moved into the template: the fields are initialized in order,
    // so by the time LightOffset is set the local pointer is already null.
    const auto lightOffset = commander->ProfileLightOffset();
    // The basic slot pairs Spruce's image type with this family's own parser.
    return {
        .Logs = {.Name = std::string(LogName), .CurrentProfile = ProfileProxy::CurrentProfileLog::HeldIndex},
        .Commander = std::move(commander),
        .Basic = std::make_unique<
            const BasicProfileSlot<Profile::Templates::Spruce::BasicProfileInfo, Air::Parsers::BasicProfileParser>>(),
        .Light = std::make_unique<const ParsedLightSlot<Air::BirchProAirRgbProfileInfo, Air::Parsers::RgbProfileParser,
                                                        BirchProAirLightPage>>(),
        .LightOffset = lightOffset,
        .StateParser = std::make_unique<GamepadStateParseService>(),
        .TellsNeedToCalibrate = true};
}

ProfileProxy::Template Family::WithOldFirmwareRule() {
    auto family = Template();
    // Set beside StateParser, not in place of it, so the template carries both parsers.
    family.OldFirmwareParser = std::make_unique<XBoxXControllerKeyParser>();
    return family;
}

ProfileProxy::Template Family::WithUnreadLight() {
    auto family = WithOldFirmwareRule();
    using ProfileNumber = ProfileProxy::ProfileNumber;
    // Lists the four numbered profiles and the shift profile, which is the fifth; the light is
    // left out.
    family.StartupProfiles = {ProfileNumber::Profile1, ProfileNumber::Profile2, ProfileNumber::Profile3,
                              ProfileNumber::Profile4, ProfileNumber::ProfileShift};
    // Goes with the list above: the light is not read at start, so a later change to it is dropped
    // as well.
    family.DropsLightChanges = true;
    return family;
}

}  // namespace Dravin::Devices::BirchProAir
