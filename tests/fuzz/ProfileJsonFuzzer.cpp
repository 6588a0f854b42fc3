// Arbitrary text from the page into the profile models and on to the controller images:
// only the documented refusals may come out, whatever was read writes back as JSON, and
// every image that is written has its slot's length.

#include "Core/Architecture/Basic/Exceptions.h"
#include "Core/Architecture/Basic/JsonMapper.h"
#include "Core/Profile/Models/LightProfileModel.h"
#include "Core/Profile/Models/ProfileModel.h"
#include "Core/Profile/Models/SampleKeyProfile.h"
#include "Core/Profile/Models/TriggerProfile.h"
#include "Core/Profile/Templates/BirchPro/Models/LightProfileModel.h"
#include "Core/Profile/Templates/BirchPro/Parsers/BasicProfileParser.h"
#include "Core/Profile/Templates/BirchPro/Parsers/RgbProfileParser.h"
#include "Core/Profile/Templates/BirchPro/RgbProfileInfo.h"
#include "Core/Profile/Templates/CedarPro/Models/PageLightProfile.h"
#include "Core/Profile/Templates/CedarPro/Parsers/BasicProfileParser.h"
#include "Core/Profile/Templates/CedarPro/Parsers/RgbProfileParser.h"
#include "Core/Profile/Templates/CedarPro/RgbProfileInfo.h"
#include "Core/Profile/Templates/BirchProAir/BirchProAirRgbProfileInfo.h"
#include "Core/Profile/Templates/BirchProAir/Models/BirchProAirLightProfileModel.h"
#include "Core/Profile/Templates/BirchProAir/Models/TriggerProfile.h"
#include "Core/Profile/Templates/BirchProAir/Parsers/BasicProfileParser.h"
#include "Core/Profile/Templates/BirchProAir/Parsers/RgbProfileParser.h"
#include "Core/Profile/Templates/Spruce/BasicProfileInfo.h"
#include "Core/Profile/Templates/Spruce/Parsers/BasicProfileParser.h"
#include "Core/Profile/Templates/Spruce/RgbProfileInfo.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <string_view>
#include <vector>

using namespace Dravin::Profile::Models;
namespace Spruce = Dravin::Profile::Templates::Spruce;
namespace Air = Dravin::Profile::Templates::BirchProAir;
namespace Basic = Dravin::Architecture::Basic;
using Basic::FormatException;
using Basic::JsonMapper;

namespace {

template <typename T>
void readAndWrite(const nlohmann::ordered_json& json) {
    try {
        (void)JsonMapper::ToJson(JsonMapper::FromJson<T>(json)).dump();
    } catch (const FormatException&) {
    }
}

// Any slot's image, for the blocks the page does not carry.
template <typename Image>
std::shared_ptr<Image> original() {
    std::vector<std::uint8_t> bytes(Image::GetPacketLength());
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i * 13);
    return std::make_shared<Image>(bytes);
}

template <typename Parser>
void basicImage(const ProfileModel& model) {
    using Image = typename Parser::Image;
    Parser parser;
    parser.OrginalProfile = original<Image>();
    try {
        const auto image = std::dynamic_pointer_cast<Image>(parser.ToDeviceProfile(model));
        if (image->Serialize().size() != static_cast<std::size_t>(Image::GetPacketLength())) std::abort();
    } catch (const FormatException&) {
    } catch (const Basic::KeyNotFoundException&) {
    } catch (const Basic::InvalidOperationException&) {
    } catch (const Basic::IndexOutOfRangeException&) {
    } catch (const Basic::OverflowException&) {
    }
}

// The BirchProAir light profile: refused only for a missing part or area, a colour that
// is not finite or too large, or channels beyond 16 bits; otherwise 21 bytes.
void birchProAirLightImage(const nlohmann::ordered_json& json) {
    Air::Models::BirchProAirLightProfileModel model;
    try {
        model = JsonMapper::FromJson<Air::Models::BirchProAirLightProfileModel>(json);
    } catch (const FormatException&) {
        return;
    }
    (void)model.ToJson().dump();
    try {
        const auto image = Air::Parsers::RgbProfileParser().ToDeviceProfile(model);
        const auto bytes = std::dynamic_pointer_cast<Air::BirchProAirRgbProfileInfo>(image)->Serialize();
        if (bytes.size() != static_cast<std::size_t>(Air::BirchProAirRgbProfileInfo::GetPacketLength())) std::abort();
    } catch (const Basic::InvalidOperationException&) {
    } catch (const Basic::ArgumentException&) {
    } catch (const Basic::OverflowException&) {
    }
}

void lightImage(const nlohmann::ordered_json& json) {
    std::shared_ptr<Spruce::RgbProfileInfo> image;
    try {
        image = Spruce::RgbProfileInfo::FromPageJson(json);
    } catch (const FormatException&) {
        return;
    }
    try {
        if (image->Serialize().size() != static_cast<std::size_t>(Spruce::RgbProfileInfo::GetPacketLength())) {
            std::abort();
        }
    } catch (const FormatException&) {  // a profile colour that is not hexadecimal
    } catch (const std::runtime_error& e) {
        if (std::string_view(e.what()) != "Color not valid") std::abort();
    }
}

// The CedarPro light parser saves only a profile of the slot's five animations, as the
// page's shape check reads it, and then always the whole image; the other refusals are a
// mode without a preset and a colour the colour rules refuse.
void cedarProLight(const nlohmann::ordered_json& json) {
    namespace CedarPro = Dravin::Profile::Templates::CedarPro;
    bool fiveAnimations = true;
    try {
        CedarPro::Models::PageLightProfile::FromPageJson(json);
    } catch (const FormatException&) {
        fiveAnimations = false;
    }
    std::vector<std::uint8_t> read(CedarPro::RgbProfileInfo::GetPacketLength());
    for (std::size_t i = 0; i < read.size(); ++i) read[i] = static_cast<std::uint8_t>(i * 29);
    CedarPro::Parsers::RgbProfileParser parser;
    parser.OrginalProfile = std::make_shared<CedarPro::RgbProfileInfo>(read, true);
    try {
        const auto model = JsonMapper::FromJson<LightProfileModel>(json);
        const auto image = std::dynamic_pointer_cast<CedarPro::RgbProfileInfo>(parser.ToDeviceProfile(model));
        if (!fiveAnimations) std::abort();
        if (image->Serialize().size() != static_cast<std::size_t>(CedarPro::RgbProfileInfo::GetPacketLength())) {
            std::abort();
        }
    } catch (const FormatException&) {
    } catch (const Basic::KeyNotFoundException&) {
    } catch (const Basic::ArgumentException&) {
    }
}

// Whatever BirchPro light profile the page's shape check takes the light parser saves as
// 534 bytes, with the slot's image from the controller and without it.
void birchProLight(const nlohmann::ordered_json& json) {
    namespace BirchPro = Dravin::Profile::Templates::BirchPro;
    std::shared_ptr<BirchPro::Models::LightProfileModel> model;
    try {
        model = BirchPro::Models::LightProfileModel::FromPageJson(json);
    } catch (const FormatException&) {
        return;
    }
    std::vector<std::uint8_t> read(BirchPro::RgbProfileInfo::GetPacketLength());
    for (std::size_t i = 0; i < read.size(); ++i) read[i] = static_cast<std::uint8_t>(i * 29);
    BirchPro::Parsers::RgbProfileParser parser;
    for (auto original :
         {std::shared_ptr<BirchPro::RgbProfileInfo>(), std::make_shared<BirchPro::RgbProfileInfo>(read, true)}) {
        parser.OrginalProfile = std::move(original);
        const auto image = std::dynamic_pointer_cast<BirchPro::RgbProfileInfo>(parser.ToDeviceProfile(*model));
        if (image->Serialize().size() != static_cast<std::size_t>(BirchPro::RgbProfileInfo::GetPacketLength())) {
            std::abort();
        }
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
    lightImage(json);
    cedarProLight(json);
    birchProLight(json);
    birchProAirLightImage(json);
    try {
        const ProfileModel model = JsonMapper::FromJson<ProfileModel>(json);
        (void)model.ToJson().dump();
        for (const auto& [name, entry] : model.KeyProfiles) {
            if (const auto* untyped = entry.As<nlohmann::ordered_json>()) {
                readAndWrite<SampleKeyProfile>(*untyped);
                readAndWrite<TriggerProfile>(*untyped);
                readAndWrite<Air::Models::TriggerProfile>(*untyped);
            }
        }
        basicImage<Spruce::Parsers::BasicProfileParser>(model);
        basicImage<Air::Parsers::BasicProfileParser>(model);
        basicImage<Dravin::Profile::Templates::BirchPro::Parsers::BasicProfileParser>(model);
        basicImage<Dravin::Profile::Templates::CedarPro::Parsers::BasicProfileParser>(model);
    } catch (const FormatException&) {
    }
    return 0;
}
