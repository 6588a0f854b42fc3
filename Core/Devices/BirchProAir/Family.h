#pragma once

#include "Core/Devices/ProfileProxy.h"

#include <string_view>

namespace Dravin::Devices::BirchProAir {

// The template the controllers of the BirchProAir family share: BirchProAir's profile
// template, its light image deep in slot 32 shown as the light parser's model, and its
// report parser. The whole family
// starts and ends under BirchProAir's name, and the end of an update from the mode's
// package tells the page whether the controller needs calibrating. A model changes what it
// does otherwise.
class Family {
public:
    // The name the family's start and dispose lines begin with.
    static constexpr std::string_view LogName = "BirchProAir";

    // As BirchProAir itself has it.
    static ProfileProxy::Template Template();
    // For a model whose firmware may be older than the catalogue's minimum: the 32-byte
    // reports of such a controller are its input.
    static ProfileProxy::Template WithOldFirmwareRule();
    // The same for a model that keeps its light on the controller without reading it:
    // profiles 1 to 5 are read at start, and a change announced in the light is read back
    // and dropped.
    static ProfileProxy::Template WithUnreadLight();
};

}  // namespace Dravin::Devices::BirchProAir
