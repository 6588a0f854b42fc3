#pragma once

#include "Core/Profile/Models/AdvanceMap.h"
#include "Core/Profile/Templates/Spruce/Models/SubModules/StickMapModule.h"

#include <memory>
#include <string_view>

namespace Dravin::Profile::Templates::Level1000::Parsers::SubParsers {
class AdvanceMotionMapParser;
}  // namespace Dravin::Profile::Templates::Level1000::Parsers::SubParsers

namespace Dravin::Profile::Templates::Spruce::Parsers::SubParsers {

class AdvanceMotionMapParser;

// What a stick is mapped to.
class AdvanceMapParser {
public:
    // With mapping off: the output named like `name` ("Left", "Right"; Off for other
    // names), ratio and DPI 50, not reversed, and a wheel of empty names.
    static Profile::Models::AdvanceMap GetAppModel(const Models::SubModules::StickMapModule& module,
                                                   std::string_view name);
    // Always written with mapping on; InvalidOperationException without wheelMapping.
    static std::shared_ptr<Models::SubModules::StickMapModule> GetDeviceModel(const Profile::Models::AdvanceMap& map);

private:
    friend class AdvanceMotionMapParser;
    friend class Level1000::Parsers::SubParsers::AdvanceMotionMapParser;

    static void fill(const Profile::Models::AdvanceMap& map, Models::SubModules::StickMapModule& module);
};

}  // namespace Dravin::Profile::Templates::Spruce::Parsers::SubParsers
