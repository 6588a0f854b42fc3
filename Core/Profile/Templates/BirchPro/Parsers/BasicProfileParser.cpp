/*
 * Supplies the BirchPro conversions for the shared basic parser template, passing basic settings
 * to this template's BasicParser and triggers to the Level1000 TriggerParser.
 */
#include "Core/Profile/Templates/BirchPro/Parsers/BasicProfileParser.h"

#include "Core/Profile/Templates/BirchPro/Parsers/SubParsers/BasicParser.h"
#include "Core/Profile/Templates/Level1000/Parsers/SubParsers/TriggerParser.h"

namespace Dravin::Profile::Templates::Spruce::Parsers {

// The header declares this instantiation extern, so its definition has to stay here, in the
// template's own namespace, or users of the parser fail to link.
template class BasicProfileParserOf<BirchPro::Parsers::BirchProBasicProfile>;

}  // namespace Dravin::Profile::Templates::Spruce::Parsers

namespace Dravin::Profile::Templates::BirchPro::Parsers {

using Level1000::Parsers::SubParsers::TriggerParser;

Profile::Models::BasicInfo BirchProBasicProfile::BasicToModel(const BasicProfileInfo& image) {
    return SubParsers::BasicParser::ToAppModel(image);
}

std::shared_ptr<Models::BasicModule> BirchProBasicProfile::BasicToImage(const Profile::Models::ProfileModel& model) {
    return SubParsers::BasicParser::ToDeviceModel(model);
}

// The block alone is enough: both triggers convert alike, so the image and the side stay unnamed.
Profile::Models::TriggerProfile BirchProBasicProfile::TriggerToModel(const Models::TriggerKeyProfile& block,
                                                                     const BasicProfileInfo&, bool) {
    return TriggerParser::GetAppModel(block);
}

std::shared_ptr<Models::TriggerKeyProfile> BirchProBasicProfile::TriggerToImage(
    const Profile::Models::TriggerProfile& trigger) {
    return TriggerParser::GetDeviceModel(trigger);
}

}  // namespace Dravin::Profile::Templates::BirchPro::Parsers
