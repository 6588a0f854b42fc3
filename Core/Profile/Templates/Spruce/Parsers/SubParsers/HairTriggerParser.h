#pragma once

#include "Core/Profile/Models/HairTrigger.h"
#include "Core/Profile/Templates/Spruce/Models/SubModules/QuickTriggerModule.h"

#include <memory>

namespace Dravin::Profile::Templates::Spruce::Parsers::SubParsers {

// Hair triggers. The module's Status is a bit set: bit 7 enabled, bit 0 mode 1, bit 1 mode 2.
class HairTriggerParser {
public:
    static constexpr Profile::Models::HairTrigger Default{false, 1, 10, 90};

    // A clear bit 7 reads as Default, whatever the range bytes hold.
    static Profile::Models::HairTrigger GetAppModel(const Models::SubModules::QuickTriggerModule& module);
    // Status 0 when disabled, else 0x81 for mode 1, 0x82 for mode 2, 0x80 for any other mode.
    static std::shared_ptr<Models::SubModules::QuickTriggerModule> GetDeviceModel(
        const Profile::Models::HairTrigger& hairTrigger);
};

}  // namespace Dravin::Profile::Templates::Spruce::Parsers::SubParsers
