#pragma once

#include "Core/Profile/Templates/Codec/FlagField.h"
#include "Core/Profile/Templates/Codec/ModuleField.h"
#include "Core/Profile/Templates/Codec/WrittenAsField.h"
#include "Core/Profile/Templates/ReversibleModel.h"
#include "Core/Profile/Templates/Spruce/Models/SubModules/DeadModule.h"
#include "Core/Profile/Templates/Spruce/Models/SubModules/LinearModule.h"
#include "Core/Profile/Templates/Spruce/Models/SubModules/StickMapModule.h"

#include <cstdint>
#include <memory>
#include <string>
#include <utility>

namespace Dravin::Profile::Templates::Spruce::Models {

// One stick. Its first byte is always written as 1, whatever Enable holds.
class StickKeyProfile final : public ReversibleModel<StickKeyProfile> {
public:
    StickKeyProfile() = default;
    StickKeyProfile(std::string name, Bytes data) : ReversibleModel(KeepData{}, std::move(data)) {
        Parse();
        KeyName = std::move(name);
    }

    // The stick's name; not stored in the image.
    std::string KeyName;
    bool Enable = false;
    bool RawOutputEnable = false;
    std::shared_ptr<SubModules::DeadModule> DeadModule;
    std::shared_ptr<SubModules::LinearModule> LinearModule;
    std::shared_ptr<SubModules::StickMapModule> StickMapModule;

    static constexpr auto Layout() {
        return Codec::Fields(Codec::WrittenAs(Codec::Flag(&StickKeyProfile::Enable), 1),
                             Codec::Flag(&StickKeyProfile::RawOutputEnable),
                             Codec::Module("DeadModule", &StickKeyProfile::DeadModule),
                             Codec::Module("LinearModule", &StickKeyProfile::LinearModule),
                             Codec::Module("StickMapModule", &StickKeyProfile::StickMapModule));
    }
};
static_assert(StickKeyProfile::GetPacketLength() == 32);

}  // namespace Dravin::Profile::Templates::Spruce::Models
