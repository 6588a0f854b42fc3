/*
 * Builds the one-line text of a keyframe from its colours.
 */
#include "Core/Profile/Templates/Spruce/Models/KeyframeProfile.h"

namespace Dravin::Profile::Templates::Spruce::Models {

std::string KeyframeProfile::ToString() const {
    std::string text;
    for (std::size_t i = 0; i < RGBs.size(); ++i) {
        if (i != 0) text += ',';
        // A null colour adds no text but keeps its comma, so positions still line up:
        // "#FF0000,,#00FF00".
        if (RGBs[i]) text += RGBs[i]->ToString();
    }
    return text;
}

}  // namespace Dravin::Profile::Templates::Spruce::Models
