#pragma once

#include "Core/Profile/Models/BasicInfo.h"
#include "Core/Profile/Models/ProfileModel.h"
#include "Core/Profile/Templates/BirchProAir/Models/TriggerProfile.h"
#include "Core/Profile/Templates/Spruce/Parsers/BasicProfileParser.h"

#include <memory>

namespace Dravin::Profile::Templates::BirchProAir::Parsers {

// The family's points of variation of the basic parser steps: the base template's image
// and sub-parsers, with its own basic settings and triggers (autoCalibration in the
// extension module's reserved bytes), so "L2" and "R2" are read from the page first.
struct BirchProAirBasicProfile : Spruce::Parsers::SpruceBasicProfile {
    using Trigger = Models::TriggerProfile;
    static constexpr bool TriggersFirst = true;

    static Profile::Models::BasicInfo BasicToModel(const Spruce::BasicProfileInfo& image);
    static std::shared_ptr<Spruce::Models::BasicModule> BasicToImage(const Profile::Models::ProfileModel& model,
                                                                     const Trigger& l2, const Trigger& r2);
    static Trigger TriggerToModel(const Spruce::Models::TriggerKeyProfile& block, const Spruce::BasicProfileInfo& image,
                                  bool isL2);
    static std::shared_ptr<Spruce::Models::TriggerKeyProfile> TriggerToImage(const Trigger& trigger);
};

}  // namespace Dravin::Profile::Templates::BirchProAir::Parsers

namespace Dravin::Profile::Templates::Spruce::Parsers {
extern template class BasicProfileParserOf<BirchProAir::Parsers::BirchProAirBasicProfile>;
}  // namespace Dravin::Profile::Templates::Spruce::Parsers

namespace Dravin::Profile::Templates::BirchProAir::Parsers {

// Converts the base template's 480-byte basic image and the page's ProfileModel for the
// BirchProAir family (Maple included), by the steps of BasicProfileParserOf.
class BasicProfileParser final : public Spruce::Parsers::BasicProfileParserOf<BirchProAirBasicProfile> {
public:
    BasicProfileParser() = default;
};

}  // namespace Dravin::Profile::Templates::BirchProAir::Parsers
