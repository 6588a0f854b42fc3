#pragma once

#include "Core/Architecture/Basic/JsonValue.h"
#include "Core/Models/UpdateType.h"

#include <nlohmann/json.hpp>

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace Dravin::Models {

// One firmware package of the catalogue. The page receives it as "dfuPackageInfo" under
// exactly these member names, in this order.
//
// The catalogue keeps one record per package and its firmware callbacks rewrite the two
// flags in place from event threads while another thread may be writing the record to
// JSON, so the flags are atomic; everything else is set while the catalogue is built
// and only read afterwards.
class FirmwareInfo {
public:
    // Version comes from the file name.
    FirmwareInfo(std::string fwPath, Models::UpdateType updateType);
    // A dongle package, with the package of the controller behind the dongle.
    FirmwareInfo(std::string fwPath, Models::UpdateType updateType, const FirmwareInfo& controllerFirmware);

    // A copy has its own copy of the controller package.
    FirmwareInfo(const FirmwareInfo& other);
    FirmwareInfo& operator=(const FirmwareInfo& other);
    ~FirmwareInfo() = default;

    // The digits of the first "V<digits>_Key.ufw" anywhere in the path: three or two of
    // them joined by "." ("V114_Key.ufw" gives "1.1.4"), any other count unchanged; ""
    // when nothing matches (a "_No_Key.ufw" file).
    static std::string ExtractVersionFromFilename(std::string_view fileName);

    std::string Version;
    // Relative to the installed application folder, with its backslashes.
    std::string FwPath;
    std::atomic<bool> hasUpdate{false};
    std::string Identifier;
    std::atomic<bool> mustUpdate{false};
    std::int32_t EstimatedDuration = 0;
    Models::UpdateType UpdateType = Models::UpdateType::SingleUBoot;
    // Only a dongle package has one.
    std::unique_ptr<FirmwareInfo> ControllerFirmware;
};

// The same JSON as JsonMapper writes, for a package boxed as a bus payload.
void to_json(nlohmann::ordered_json& json, const FirmwareInfo& info);

}  // namespace Dravin::Models

namespace Dravin::Architecture::Basic {

// Written only: the page never sends a package back.
template <>
struct JsonValue<Models::FirmwareInfo> {
    static nlohmann::ordered_json Write(const Models::FirmwareInfo& info);
};

}  // namespace Dravin::Architecture::Basic
