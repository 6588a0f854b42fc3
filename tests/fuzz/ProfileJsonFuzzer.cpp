// Arbitrary text from the page into the profile models: only FormatException may come
// out, and whatever was read writes back as JSON.

#include "Core/Architecture/Basic/Exceptions.h"
#include "Core/Architecture/Basic/JsonMapper.h"
#include "Core/Profile/Models/LightProfileModel.h"
#include "Core/Profile/Models/ProfileModel.h"
#include "Core/Profile/Models/SampleKeyProfile.h"
#include "Core/Profile/Models/TriggerProfile.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

using namespace Dravin::Profile::Models;
using Dravin::Architecture::Basic::FormatException;
using Dravin::Architecture::Basic::JsonMapper;

namespace {

template <typename T>
void readAndWrite(const nlohmann::ordered_json& json) {
    try {
        (void)JsonMapper::ToJson(JsonMapper::FromJson<T>(json)).dump();
    } catch (const FormatException&) {
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    nlohmann::ordered_json json;
    try {
        json = JsonMapper::ParseText(std::string_view(reinterpret_cast<const char*>(data), size));
    } catch (const FormatException&) {
        return 0;
    }
    readAndWrite<LightProfileModel>(json);
    try {
        const ProfileModel model = JsonMapper::FromJson<ProfileModel>(json);
        (void)model.ToJson().dump();
        for (const auto& [name, entry] : model.KeyProfiles) {
            if (const auto* untyped = entry.As<nlohmann::ordered_json>()) {
                readAndWrite<SampleKeyProfile>(*untyped);
                readAndWrite<TriggerProfile>(*untyped);
            }
        }
    } catch (const FormatException&) {
    }
    return 0;
}
