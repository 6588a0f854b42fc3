#include "Core/Profile/Templates/BirchPro/Models/LightProfileModel.h"

#include "Core/Architecture/Basic/AsciiText.h"
#include "Core/Architecture/Basic/JsonPath.h"

#include <fmt/format.h>

#include <iterator>
#include <string>

namespace Dravin::Profile::Templates::BirchPro::Models {

namespace {

using Architecture::Basic::AsciiText;
using Json = nlohmann::ordered_json;

// Takes null reserves out of the page's pedestal modules, so that such a reserve reads as
// none, as a missing one does. The reader matches keys whatever their letter case, and a
// later key replaces an earlier one: a last reserve of null takes all of its module's
// with it. True when the module read last gives a reserve.
bool takeOutNullReserves(Json& page) {
    if (!page.is_object()) return false;
    const auto isReserve = [](const std::string& key) { return AsciiText::EqualsIgnoringCase(key, "ReserveBytes"); };
    bool given = false;
    for (auto module = page.begin(); module != page.end(); ++module) {
        if (!AsciiText::EqualsIgnoringCase(module.key(), "ExtendModule")) continue;
        given = false;
        if (!module->is_object()) continue;
        for (auto entry = module->begin(); entry != module->end(); ++entry) {
            if (isReserve(entry.key())) given = !entry->is_null();
        }
        for (auto entry = module->begin(); entry != module->end();) {
            entry = isReserve(entry.key()) && (!given || entry->is_null()) ? module->erase(entry) : std::next(entry);
        }
    }
    return given;
}

}  // namespace

std::shared_ptr<LightProfileModel> LightProfileModel::FromPageJson(const nlohmann::ordered_json& json) {
    auto model = std::make_shared<LightProfileModel>();
    Json page = json;
    const bool reserveGiven = takeOutNullReserves(page);
    Architecture::Basic::JsonMapper::Populate(page, *model);
    // The reserve is written as it is held, so another length would move every byte after it.
    if (model->ExtendModule && reserveGiven &&
        model->ExtendModule->ReserveBytes.size() != static_cast<std::size_t>(ExtendModule1::RESERVE_PACKET_LENGTH)) {
        Architecture::Basic::JsonPath()
            .Key("ExtendModule")
            .Key("ReserveBytes")
            .Fail(fmt::format("exactly {} bytes", ExtendModule1::RESERVE_PACKET_LENGTH),
                  std::to_string(model->ExtendModule->ReserveBytes.size()));
    }
    return model;
}

nlohmann::ordered_json LightProfileModel::ToJson() const {
    auto json = Architecture::Basic::JsonMapper::ToJson(*this);
    // Shown as the page gave it, so that it reads back the same.
    if (ExtendModule && ExtendModule->ReserveBytes.empty()) json["ExtendModule"]["ReserveBytes"] = nullptr;
    return json;
}

}  // namespace Dravin::Profile::Templates::BirchPro::Models
