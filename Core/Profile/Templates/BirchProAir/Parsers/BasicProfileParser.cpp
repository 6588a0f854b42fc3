/*
 * Supplies the family's hooks to the shared basic parser steps and instantiates those steps once.
 * Each hook forwards to a sub-parser. A trigger's data is split between its own block and the
 * basic module, which is why some hooks take more than the part they convert.
 */
#include "Core/Profile/Templates/BirchProAir/Parsers/BasicProfileParser.h"

#include "Core/Profile/Templates/BirchProAir/Parsers/SubParsers/BasicParser.h"
#include "Core/Profile/Templates/BirchProAir/Parsers/SubParsers/TriggerParser.h"

namespace Dravin::Profile::Templates::Spruce::Parsers {

// Pairs with the extern template declaration in the header; without this definition, code that
// uses the parser would not link.
template class BasicProfileParserOf<BirchProAir::Parsers::BirchProAirBasicProfile>;

}  // namespace Dravin::Profile::Templates::Spruce::Parsers

namespace Dravin::Profile::Templates::BirchProAir::Parsers {

Profile::Models::BasicInfo BirchProAirBasicProfile::BasicToModel(const Spruce::BasicProfileInfo& image) {
    return SubParsers::BasicParser::ToAppModel(image);
}

// Takes both triggers because their switches are stored in the basic module, so they must be
// converted from the page before this runs.
std::shared_ptr<Spruce::Models::BasicModule> BirchProAirBasicProfile::BasicToImage(
    const Profile::Models::ProfileModel& model, const Trigger& l2, const Trigger& r2) {
    return SubParsers::BasicParser::ToDeviceModel(model, l2, r2);
}

// The whole image is passed since the block alone does not hold autoCalibration.
BirchProAirBasicProfile::Trigger BirchProAirBasicProfile::TriggerToModel(const Spruce::Models::TriggerKeyProfile& block,
                                                                         const Spruce::BasicProfileInfo& image,
                                                                         bool isL2) {
    return SubParsers::TriggerParser::GetAppModel(block, image, isL2);
}

std::shared_ptr<Spruce::Models::TriggerKeyProfile> BirchProAirBasicProfile::TriggerToImage(const Trigger& trigger) {
    return SubParsers::TriggerParser::GetDeviceModel(trigger);
}

}  // namespace Dravin::Profile::Templates::BirchProAir::Parsers
