// Arbitrary controller bytes into the profile images, the profile packet and the byte
// cache: only the refusals they document may come out, never a crash or an over-read.

#include "Core/Architecture/Basic/Exceptions.h"
#include "Core/Architecture/Basic/JsonMapper.h"
#include "Core/Profile/ProfileCacheService.h"
#include "Core/Profile/ProfilePacketInfo.h"
#include "Core/Profile/Templates/BirchPro/BasicProfileInfo.h"
#include "Core/Profile/Templates/BirchPro/Commander.h"
#include "Core/Profile/Templates/BirchPro/Models/LightProfileModel.h"
#include "Core/Profile/Templates/BirchPro/Parsers/BasicProfileParser.h"
#include "Core/Profile/Templates/BirchPro/Parsers/RgbProfileParser.h"
#include "Core/Profile/Templates/BirchPro/RgbProfileInfo.h"
#include "Core/Profile/Templates/BirchProAir/BirchProAirRgbProfileInfo.h"
#include "Core/Profile/Templates/BirchProAir/Models/BirchProAirLightProfileModel.h"
#include "Core/Profile/Templates/BirchProAir/Parsers/BasicProfileParser.h"
#include "Core/Profile/Templates/BirchProAir/Parsers/RgbProfileParser.h"
#include "Core/Profile/Templates/CedarPro/BasicProfileInfo.h"
#include "Core/Profile/Templates/CedarPro/Commander.h"
#include "Core/Profile/Templates/CedarPro/Models/PageLightProfile.h"
#include "Core/Profile/Templates/CedarPro/Parsers/BasicProfileParser.h"
#include "Core/Profile/Templates/CedarPro/Parsers/RgbProfileParser.h"
#include "Core/Profile/Templates/CedarPro/RgbProfileInfo.h"
#include "Core/Profile/Templates/Spruce/BasicProfileInfo.h"
#include "Core/Profile/Templates/Spruce/Commander.h"
#include "Core/Profile/Templates/Spruce/Parsers/BasicProfileParser.h"
#include "Core/Profile/Templates/Spruce/RgbProfileInfo.h"
#include "Platform/Accessory/D4XDevice.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

using namespace Dravin::Profile::Templates::Spruce;
using Dravin::Architecture::Basic::ArgumentException;
using Dravin::Architecture::Basic::IndexOutOfRangeException;
using Dravin::Architecture::Basic::JsonMapper;
using Dravin::Platform::Accessory::D4XDevice;

namespace {

// Whatever a controller holds goes to the page and comes back as a writable image of the
// slot's length: the parsers never make values the image cannot hold.
template <typename Parser>
void throughThePage(const std::shared_ptr<typename Parser::Image>& parsed, std::size_t length) {
    Parser parser;
    const auto model = parser.ToProfileModel(*parsed);
    const auto page = JsonMapper::FromJson<Dravin::Profile::Models::ProfileModel>(model->ToJson());
    parser.OrginalProfile = parsed;
    const auto back = std::dynamic_pointer_cast<typename Parser::Image>(parser.ToDeviceProfile(page));
    if (!back || back->Serialize().size() != length) std::abort();
}

void image(const std::vector<std::uint8_t>& bytes) {
    std::shared_ptr<BasicProfileInfo> parsed;
    try {
        parsed = std::make_shared<BasicProfileInfo>(bytes);
    } catch (const IndexOutOfRangeException&) {
        if (bytes.size() >= static_cast<std::size_t>(BasicProfileInfo::GetPacketLength())) std::abort();
        return;
    }
    // A parsed image always writes back whole, and what it writes parses again.
    const auto written = parsed->Serialize();
    if (written.size() != static_cast<std::size_t>(BasicProfileInfo::GetPacketLength())) std::abort();
    BasicProfileInfo again(written);

    parsed->ProfileIndex = bytes[0];
    throughThePage<Parsers::BasicProfileParser>(parsed, written.size());
    // The BirchProAir family reads the same image with its own meaning of the reserve.
    throughThePage<Dravin::Profile::Templates::BirchProAir::Parsers::BasicProfileParser>(parsed, written.size());
}

void birchProAirLight(const std::vector<std::uint8_t>& bytes) {
    namespace Air = Dravin::Profile::Templates::BirchProAir;
    std::shared_ptr<Air::BirchProAirRgbProfileInfo> parsed;
    try {
        parsed = std::make_shared<Air::BirchProAirRgbProfileInfo>(bytes, true);
    } catch (const IndexOutOfRangeException&) {
        if (bytes.size() >= static_cast<std::size_t>(Air::BirchProAirRgbProfileInfo::GetPacketLength())) std::abort();
        return;
    }
    // Every 21 bytes come back as they were, and through the page as a 21-byte image.
    const auto written = parsed->Serialize();
    if (written.size() != static_cast<std::size_t>(Air::BirchProAirRgbProfileInfo::GetPacketLength()) ||
        !std::equal(written.begin(), written.end(), bytes.begin())) {
        std::abort();
    }
    parsed->ProfileIndex = 32;
    Air::Parsers::RgbProfileParser parser;
    const auto page =
        JsonMapper::FromJson<Air::Models::BirchProAirLightProfileModel>(parser.ToProfileModel(*parsed)->ToJson());
    const auto back = std::dynamic_pointer_cast<Air::BirchProAirRgbProfileInfo>(parser.ToDeviceProfile(page));
    if (!back || back->Serialize().size() != written.size()) std::abort();
}

void light(const std::vector<std::uint8_t>& bytes) {
    std::shared_ptr<RgbProfileInfo> parsed;
    try {
        parsed = std::make_shared<RgbProfileInfo>(bytes, true);
    } catch (const IndexOutOfRangeException&) {
        if (bytes.size() >= static_cast<std::size_t>(RgbProfileInfo::GetPacketLength())) std::abort();
        return;
    }
    const auto written = parsed->Serialize();
    if (written.size() != static_cast<std::size_t>(RgbProfileInfo::GetPacketLength())) std::abort();
    // Through the page's JSON the image keeps its shape and its bytes.
    if (RgbProfileInfo::FromPageJson(parsed->ToJson())->Serialize() != written) std::abort();
}

// The CedarPro and BirchPro basic images: only a short image is refused, and a parsed
// image writes back at its slot's length, parses again, is saved whole by its template's
// commander and goes through its template's parser to the page and back.
template <typename Parser, typename TemplateCommander>
void level1000Image(const std::vector<std::uint8_t>& bytes) {
    using Image = typename Parser::Image;
    const auto length = static_cast<std::size_t>(Image::GetPacketLength());
    std::shared_ptr<Image> parsed;
    try {
        parsed = std::make_shared<Image>(bytes);
    } catch (const IndexOutOfRangeException&) {
        if (bytes.size() >= length) std::abort();
        return;
    }
    const auto written = parsed->Serialize();
    if (written.size() != length || Image(written).Serialize().size() != length) std::abort();
    Dravin::Profile::ProfileCacheService cache;
    if (TemplateCommander().GetSaveProfileCommand(ProfileNumber::Profile1, written, cache).empty()) std::abort();
    parsed->ProfileIndex = bytes[0];
    throughThePage<Parser>(parsed, length);
}

// The CedarPro light image writes back whole, and through the light parser and the page's
// JSON it saves as a whole image, unless an effect byte names no preset.
void cedarProLight(const std::vector<std::uint8_t>& bytes) {
    namespace CedarPro = Dravin::Profile::Templates::CedarPro;
    std::shared_ptr<CedarPro::RgbProfileInfo> parsed;
    try {
        parsed = std::make_shared<CedarPro::RgbProfileInfo>(bytes, true);
    } catch (const IndexOutOfRangeException&) {
        if (bytes.size() >= static_cast<std::size_t>(CedarPro::RgbProfileInfo::GetPacketLength())) std::abort();
        return;
    }
    if (parsed->Serialize().size() != static_cast<std::size_t>(CedarPro::RgbProfileInfo::GetPacketLength())) {
        std::abort();
    }
    CedarPro::Parsers::RgbProfileParser parser;
    const auto page = parser.ToProfileModel(*parsed);
    const auto back = CedarPro::Models::PageLightProfile::FromPageJson(JsonMapper::ParseText(page->ToJson().dump()));
    parser.OrginalProfile = parsed;
    try {
        const auto image = std::dynamic_pointer_cast<CedarPro::RgbProfileInfo>(parser.ToDeviceProfile(*back));
        if (image->Serialize().size() != static_cast<std::size_t>(CedarPro::RgbProfileInfo::GetPacketLength())) {
            std::abort();
        }
    } catch (const Dravin::Architecture::Basic::KeyNotFoundException&) {
        bool withoutPreset = false;
        for (const auto& animation : back->LED->Animations) {
            const auto mode = static_cast<std::int32_t>(animation.Mode);
            withoutPreset = withoutPreset || mode < 0 || mode > 4;
        }
        if (!withoutPreset) std::abort();
    }
}

// The BirchPro light image writes back whole, and through the light parser and the page's
// JSON it keeps its bytes.
void birchProLight(const std::vector<std::uint8_t>& bytes) {
    namespace BirchPro = Dravin::Profile::Templates::BirchPro;
    std::shared_ptr<BirchPro::RgbProfileInfo> parsed;
    try {
        parsed = std::make_shared<BirchPro::RgbProfileInfo>(bytes, true);
    } catch (const IndexOutOfRangeException&) {
        if (bytes.size() >= static_cast<std::size_t>(BirchPro::RgbProfileInfo::GetPacketLength())) std::abort();
        return;
    }
    const auto written = parsed->Serialize();
    if (written.size() != static_cast<std::size_t>(BirchPro::RgbProfileInfo::GetPacketLength())) std::abort();
    BirchPro::Parsers::RgbProfileParser parser;
    const auto page = parser.ToProfileModel(*parsed);
    const auto back = BirchPro::Models::LightProfileModel::FromPageJson(JsonMapper::ParseText(page->ToJson().dump()));
    parser.OrginalProfile = parsed;
    if (std::dynamic_pointer_cast<BirchPro::RgbProfileInfo>(parser.ToDeviceProfile(*back))->Serialize() != written) {
        std::abort();
    }
}

void packet(const std::vector<std::uint8_t>& bytes) {
    try {
        const ProfilePacketInfo received(bytes);
        if (bytes.size() != D4XDevice::MessageLength || received.ExtraData.size() > 55) std::abort();
        // A chunk is placed or refused (and logged), never thrown; the image stays within
        // the offsets a packet can name.
        Dravin::Profile::ProfileCacheService cache;
        const auto profile = static_cast<ProfileNumber>(received.ProfileIndex);
        cache.PutDataToProfile(profile, received, 0);
        if (cache.Get(profile).size() > 65535u + 65535u) std::abort();
        (void)Commander().IsProfileReadComplete(received);
    } catch (const ArgumentException&) {
        if (bytes.size() == D4XDevice::MessageLength) std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::vector<std::uint8_t> bytes(data, data + size);
    image(bytes);
    light(bytes);
    birchProAirLight(bytes);
    level1000Image<Dravin::Profile::Templates::CedarPro::Parsers::BasicProfileParser,
                   Dravin::Profile::Templates::CedarPro::Commander>(bytes);
    level1000Image<Dravin::Profile::Templates::BirchPro::Parsers::BasicProfileParser,
                   Dravin::Profile::Templates::BirchPro::Commander>(bytes);
    packet(bytes);
    cedarProLight(bytes);
    birchProLight(bytes);
    // Reached from any input, however short: the packet's own length.
    if (size >= 1) {
        std::vector<std::uint8_t> sixty(bytes);
        sixty.resize(D4XDevice::MessageLength);
        packet(sixty);
    }
    return 0;
}
