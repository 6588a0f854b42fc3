/*
 * Supplies the base template's conversions by forwarding to BasicParser and TriggerParser, and
 * compiles BasicProfileParserOf for this variation. ToProfileModel and ToDeviceProfile of that
 * template call the four functions here.
 */
#include "Core/Profile/Templates/Spruce/Parsers/BasicProfileParser.h"

#include "Core/Profile/Templates/Spruce/Parsers/SubParsers/BasicParser.h"
#include "Core/Profile/Templates/Spruce/Parsers/SubParsers/TriggerParser.h"

namespace Dravin::Profile::Templates::Spruce::Parsers {

// The header declares this instantiation extern, so its code has to be produced here; without this
// line, users of the header would fail to link.
template class BasicProfileParserOf<SpruceBasicProfile>;

Profile::Models::BasicInfo SpruceBasicProfile::BasicToModel(const BasicProfileInfo& image) {
    return SubParsers::BasicParser::ToAppModel(image);
}

std::shared_ptr<Models::BasicModule> SpruceBasicProfile::BasicToImage(const Profile::Models::ProfileModel& model) {
    return SubParsers::BasicParser::ToDeviceModel(model);
}

// The image and the left/right flag go unused, because here the block alone determines the trigger
// record.
Profile::Models::TriggerProfile SpruceBasicProfile::TriggerToModel(const Models::TriggerKeyProfile& block,
                                                                   const BasicProfileInfo&, bool) {
    return SubParsers::TriggerParser::GetAppModel(block);
}

std::shared_ptr<Models::TriggerKeyProfile> SpruceBasicProfile::TriggerToImage(
    const Profile::Models::TriggerProfile& trigger) {
    return SubParsers::TriggerParser::GetDeviceModel(trigger);
}

}  // namespace Dravin::Profile::Templates::Spruce::Parsers
