/*
 * Describes one stick as two leading flags followed by its dead zone, response curve and mapping.
 * The dead-zone type is a template parameter, and its size decides where the later modules start.
 * The name comes from the caller and is set after parsing, which does not touch it.
 */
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

// One stick. Its first byte is always written as 1, whatever Enable holds. The dead
// zone's module is the template's: 5 bytes here, 9 in the 0..1000 set.
template <typename Dead>
class StickKeyProfileOf final : public ReversibleModel<StickKeyProfileOf<Dead>> {
    using Base = ReversibleModel<StickKeyProfileOf<Dead>>;

public:
    StickKeyProfileOf() = default;
    StickKeyProfileOf(std::string name, ReversibleBaseModel::Bytes data)
        : Base(ReversibleBaseModel::KeepData{}, std::move(data)) {
        this->Parse();
        KeyName = std::move(name);
    }

    // The stick's name; not stored in the image.
    std::string KeyName;
    // Takes its value from the image on reading, but setting it to false does not change what is
    // written.
    bool Enable = false;
    bool RawOutputEnable = false;
    // The three module pointers are null until something fills them, as after default
    // construction.
    std::shared_ptr<Dead> DeadModule;
    std::shared_ptr<SubModules::LinearModule> LinearModule;
    std::shared_ptr<SubModules::StickMapModule> StickMapModule;

    static constexpr auto Layout() {
        // With the 5-byte dead zone, the curve starts at byte 7 and the mapping at byte 20; a
        // 9-byte dead zone moves both 4 bytes on.
        return Codec::Fields(Codec::WrittenAs(Codec::Flag(&StickKeyProfileOf::Enable), 1),
                             Codec::Flag(&StickKeyProfileOf::RawOutputEnable),
                             Codec::Module("DeadModule", &StickKeyProfileOf::DeadModule),
                             Codec::Module("LinearModule", &StickKeyProfileOf::LinearModule),
                             Codec::Module("StickMapModule", &StickKeyProfileOf::StickMapModule));
    }
};

using StickKeyProfile = StickKeyProfileOf<SubModules::DeadModule>;
// 2 flags, 5 for the dead zone and 13 for the curve leave 12 bytes for the stick map.
static_assert(StickKeyProfile::GetPacketLength() == 32);

}  // namespace Dravin::Profile::Templates::Spruce::Models
