/*
 * Holds the value behaviour of a firmware package record: building it from a path, copying it and
 * writing it as JSON. Construction takes the version out of the file name, so a caller supplies
 * only the path and the update type. A dongle package owns a second record for its controller, and
 * copying and writing both recurse into it. The two atomic flags are loaded one by one, so a copy
 * or a JSON text is not a joint snapshot of both.
 */
#include "Core/Models/FirmwareInfo.h"

#include <cstddef>
#include <utility>

namespace Dravin::Models {

namespace {

constexpr std::string_view keyedPackageSuffix = "_Key.ufw";

bool isPackageVersionDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

// Members initialise in declaration order, and Version is declared before FwPath, so the path is
// parsed before it is moved away. Swapping the two declarations would parse a moved-from string.
FirmwareInfo::FirmwareInfo(std::string fwPath, Models::UpdateType updateType)
    : Version(ExtractVersionFromFilename(fwPath)), FwPath(std::move(fwPath)), UpdateType(updateType) {}

FirmwareInfo::FirmwareInfo(std::string fwPath, Models::UpdateType updateType, const FirmwareInfo& controllerFirmware)
    : FirmwareInfo(std::move(fwPath), updateType) {
    // Takes its own copy, so later flag changes on the caller's controller package do not show up
    // in this one.
    ControllerFirmware = std::make_unique<FirmwareInfo>(controllerFirmware);
}

// Written by hand because neither std::atomic nor std::unique_ptr can be copied. A new member must
// be added here and in the assignment operator.
FirmwareInfo::FirmwareInfo(const FirmwareInfo& other)
    : Version(other.Version),
      FwPath(other.FwPath),
      hasUpdate(other.hasUpdate.load()),
      Identifier(other.Identifier),
      mustUpdate(other.mustUpdate.load()),
      EstimatedDuration(other.EstimatedDuration),
      UpdateType(other.UpdateType),
      ControllerFirmware(other.ControllerFirmware ? std::make_unique<FirmwareInfo>(*other.ControllerFirmware)
                                                  : nullptr) {}

FirmwareInfo& FirmwareInfo::operator=(const FirmwareInfo& other) {
    if (this == &other) return *this;
    // Copied first, so that assigning a record its own controller package is safe.
    auto controllerFirmware =
        other.ControllerFirmware ? std::make_unique<FirmwareInfo>(*other.ControllerFirmware) : nullptr;
    Version = other.Version;
    FwPath = other.FwPath;
    hasUpdate = other.hasUpdate.load();
    Identifier = other.Identifier;
    mustUpdate = other.mustUpdate.load();
    EstimatedDuration = other.EstimatedDuration;
    UpdateType = other.UpdateType;
    // Comes last because it destroys the old controller package, which may be `other` itself;
    // nothing may read `other` after this.
    ControllerFirmware = std::move(controllerFirmware);
    return *this;
}

std::string FirmwareInfo::ExtractVersionFromFilename(std::string_view fileName) {
    // A digit run ends at the next "V", so the runs after different "V"s never overlap and
    // one pass finds the leftmost match.
    for (std::size_t v = fileName.find('V'); v != std::string_view::npos; v = fileName.find('V', v + 1)) {
        std::size_t end = v + 1;
        while (end < fileName.size() && isPackageVersionDigit(fileName[end])) ++end;
        const std::string_view digits = fileName.substr(v + 1, end - v - 1);
        // A "V" that fails only moves the search on: in "V2/V114_Key.ufw" the 2 is followed by
        // "/", so the second "V" supplies "1.1.4". The match is case-sensitive.
        if (digits.empty() || !fileName.substr(end).starts_with(keyedPackageSuffix)) continue;
        // The braces list single characters, so "114" becomes the five characters of "1.1.4".
        if (digits.size() == 3) return {digits[0], '.', digits[1], '.', digits[2]};
        if (digits.size() == 2) return {digits[0], '.', digits[1]};
        return std::string(digits);
    }
    return {};
}

void to_json(nlohmann::ordered_json& json, const FirmwareInfo& info) {
    json = Architecture::Basic::JsonValue<FirmwareInfo>::Write(info);
}

}  // namespace Dravin::Models

namespace Dravin::Architecture::Basic {

nlohmann::ordered_json JsonValue<Models::FirmwareInfo>::Write(const Models::FirmwareInfo& info) {
    auto json = nlohmann::ordered_json::object();
    json["Version"] = info.Version;
    json["FwPath"] = info.FwPath;
    json["hasUpdate"] = info.hasUpdate.load();
    json["Identifier"] = info.Identifier;
    json["mustUpdate"] = info.mustUpdate.load();
    json["EstimatedDuration"] = info.EstimatedDuration;
    json["UpdateType"] = static_cast<std::int32_t>(info.UpdateType);
    // The key is written even without a controller package, with null as its value.
    json["ControllerFirmware"] = info.ControllerFirmware ? Write(*info.ControllerFirmware) : nlohmann::ordered_json();
    return json;
}

}  // namespace Dravin::Architecture::Basic
