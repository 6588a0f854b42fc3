/*
 * Reads a trigger from two places: the base settings from its own block and autoCalibration from a
 * pair of reserved bytes picked by side. Writing covers the block alone;
 * BasicParser::ToDeviceModel stores the switches, so both must run to save a trigger completely.
 */
#include "Core/Profile/Templates/BirchProAir/Parsers/SubParsers/TriggerParser.h"

#include "Core/Architecture/Basic/Exceptions.h"
#include "Core/Profile/Templates/Spruce/Parsers/SubParsers/Required.h"
#include "Core/Profile/Templates/Spruce/Parsers/SubParsers/TriggerParser.h"

#include <fmt/format.h>

#include <cstddef>

namespace Dravin::Profile::Templates::BirchProAir::Parsers::SubParsers {

using Spruce::Parsers::SubParsers::Required;
using SpruceTrigger = Spruce::Parsers::SubParsers::TriggerParser;

namespace {

// Reserved bytes 1 and 3 are L2's short-travel and auto-calibration switches, 2 and 4 R2's.
constexpr std::size_t shortTravel(bool isL2) { return isL2 ? 1 : 2; }
// The higher index of each side's pair, which lets one size check cover both reads.
constexpr std::size_t autoCalibration(bool isL2) { return isL2 ? 3 : 4; }

}  // namespace

Models::TriggerProfile TriggerParser::GetAppModel(const Spruce::Models::TriggerKeyProfile& trigger,
                                                  const Spruce::BasicProfileInfo& image, bool isL2) {
    Models::TriggerProfile record;
    // Assigns through the base reference to fill the inherited fields only; autoCalibration is set
    // further down.
    static_cast<Profile::Models::TriggerProfile&>(record) = SpruceTrigger::GetAppModel(trigger);
    const auto& basic = Required(image.BasicModule, "BasicModule");
    const auto& reserve = Required(basic.ExtendModule, "ExtendModule").Reservers;
    if (reserve.size() <= autoCalibration(isL2)) {
        throw Architecture::Basic::IndexOutOfRangeException(
            fmt::format("ExtendModule.Reservers holds {} bytes, but the trigger switches need 5", reserve.size()));
    }
    // For L2, bytes 1 and 3 holding 1 and 0 give false, while 0 and 0, or 1 and 1, give true.
    record.autoCalibration = !(reserve[shortTravel(isL2)] == 1 && reserve[autoCalibration(isL2)] == 0);
    return record;
}

std::shared_ptr<Spruce::Models::TriggerKeyProfile> TriggerParser::GetDeviceModel(
    const Models::TriggerProfile& trigger) {
    return SpruceTrigger::GetDeviceModel(trigger);
}

}  // namespace Dravin::Profile::Templates::BirchProAir::Parsers::SubParsers
