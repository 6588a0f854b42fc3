#include "Core/Profile/Templates/BirchPro/Models/LightProfileModel.h"

#include "Core/Architecture/Basic/JsonPath.h"

#include <fmt/format.h>

#include <string>

namespace Dravin::Profile::Templates::BirchPro::Models {

std::shared_ptr<LightProfileModel> LightProfileModel::FromPageJson(const nlohmann::ordered_json& json) {
    auto model = std::make_shared<LightProfileModel>();
    Architecture::Basic::JsonMapper::Populate(json, *model);
    // The reserve is written as it is held, so another length would move every byte after it.
    if (model->ExtendModule &&
        model->ExtendModule->ReserveBytes.size() != static_cast<std::size_t>(ExtendModule1::RESERVE_PACKET_LENGTH)) {
        Architecture::Basic::JsonPath()
            .Key("ExtendModule")
            .Key("ReserveBytes")
            .Fail(fmt::format("exactly {} bytes", ExtendModule1::RESERVE_PACKET_LENGTH),
                  std::to_string(model->ExtendModule->ReserveBytes.size()));
    }
    return model;
}

}  // namespace Dravin::Profile::Templates::BirchPro::Models
