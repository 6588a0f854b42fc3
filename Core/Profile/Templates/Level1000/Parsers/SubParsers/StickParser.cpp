/*
 * Builds a page stick from a stick block and the block from the stick, passing the dead zone,
 * curve and map to their own parsers and copying the raw output flag. The dead values are fetched
 * first because the curve parser needs them as well as the dead zone parser.
 */
#include "Core/Profile/Templates/Level1000/Parsers/SubParsers/StickParser.h"

#include "Core/Profile/Templates/Level1000/Parsers/SubParsers/DeadzoneParser.h"
#include "Core/Profile/Templates/Level1000/Parsers/SubParsers/LinearParser.h"
#include "Core/Profile/Templates/Spruce/Parsers/SubParsers/AdvanceMapParser.h"
#include "Core/Profile/Templates/Spruce/Parsers/SubParsers/Required.h"

namespace Dravin::Profile::Templates::Level1000::Parsers::SubParsers {

using Spruce::Parsers::SubParsers::AdvanceMapParser;
using Spruce::Parsers::SubParsers::Required;

Profile::Models::StickProfile StickParser::GetAppModel(const Models::StickKeyProfile& profile, std::string_view name) {
    // The block's KeyName is put before the part's name here and below, so that the label tells
    // which stick a part belongs to.
    const auto& dead = Required(profile.DeadModule, profile.KeyName + ".DeadModule");
    Profile::Models::StickProfile stick;
    stick.rawEnabled = profile.RawOutputEnable;
    stick.curve = LinearParser::GetAppModel(Required(profile.LinearModule, profile.KeyName + ".LinearModule"), dead);
    stick.deadzone = DeadzoneParser::GetAppModel(dead);
    stick.advanceMap =
        AdvanceMapParser::GetAppModel(Required(profile.StickMapModule, profile.KeyName + ".StickMapModule"), name);
    return stick;
}

std::shared_ptr<Models::StickKeyProfile> StickParser::GetDeviceModel(const Profile::Models::StickProfile& stick) {
    const auto& deadzone = Required(stick.deadzone, "deadzone");
    auto profile = std::make_shared<Models::StickKeyProfile>();
    profile->DeadModule = DeadzoneParser::GetDeviceModel(deadzone);
    // Uses the dead zone just written to DeadModule, so the stored bytes and the range they are
    // later read in agree.
    profile->LinearModule = LinearParser::GetDeviceModel(Required(stick.curve, "curve"), deadzone);
    profile->StickMapModule = AdvanceMapParser::GetDeviceModel(Required(stick.advanceMap, "advanceMap"));
    profile->RawOutputEnable = stick.rawEnabled;
    // KeyName is not set here, so a caller that needs it has to fill it in.
    return profile;
}

}  // namespace Dravin::Profile::Templates::Level1000::Parsers::SubParsers
