/*
 * Supplies the conversions that the shared basic parser steps call for this template, and compiles
 * those steps for it. Basic settings go to this template's own BasicParser, while triggers go to
 * the Level1000 parser. Each function only forwards, so the conversion rules live in those
 * parsers.
 */
#include "Core/Profile/Templates/CedarPro/Parsers/BasicProfileParser.h"

#include "Core/Profile/Templates/CedarPro/Parsers/SubParsers/BasicParser.h"
#include "Core/Profile/Templates/Level1000/Parsers/SubParsers/TriggerParser.h"

namespace Dravin::Profile::Templates::Spruce::Parsers {
// Pairs with the extern template declaration in the header, which keeps including files from
// instantiating the class themselves. Without this line the linker would find no definitions for
// its members.
template class BasicProfileParserOf<CedarPro::Parsers::CedarProBasicProfile>;
}  // namespace Dravin::Profile::Templates::Spruce::Parsers

namespace Dravin::Profile::Templates::CedarPro::Parsers {

Profile::Models::BasicInfo CedarProBasicProfile::BasicToModel(const BasicProfileInfo& image) {
    return SubParsers::BasicParser::ToAppModel(image);
}

std::shared_ptr<Models::BasicModule> CedarProBasicProfile::BasicToImage(const Profile::Models::ProfileModel& model) {
    return SubParsers::BasicParser::ToDeviceModel(model);
}

// The image and the flag are accepted for the shared steps' sake but not used: the block alone
// decides the result.
Profile::Models::TriggerProfile CedarProBasicProfile::TriggerToModel(const Models::TriggerKeyProfile& block,
                                                                     const BasicProfileInfo&, bool) {
    return Level1000::Parsers::SubParsers::TriggerParser::GetAppModel(block);
}

std::shared_ptr<Models::TriggerKeyProfile> CedarProBasicProfile::TriggerToImage(
    const Profile::Models::TriggerProfile& trigger) {
    return Level1000::Parsers::SubParsers::TriggerParser::GetDeviceModel(trigger);
}

}  // namespace Dravin::Profile::Templates::CedarPro::Parsers
