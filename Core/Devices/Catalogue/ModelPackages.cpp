/*
 * Turns a model's package rows into shared records found by key, then makes the firmware callback
 * for each mode that names one. Rows are read once, in order, and a bad row or key throws, which
 * stops the catalogue from being built.
 */
#include "Core/Devices/Catalogue/ModelPackages.h"

#include "Core/Devices/Catalogue/FirmwareCallbacks.h"

#include <memory>
#include <stdexcept>
#include <utility>

namespace Dravin::Devices::Catalogue {

ModelPackages::ModelPackages(std::span<const PackageRow> rows) {
    for (const PackageRow& row : rows) {
        std::shared_ptr<Models::FirmwareInfo> record;
        if (row.ControllerKey.empty()) {
            record = std::make_shared<Models::FirmwareInfo>(std::string(row.FwPath), row.UpdateType);
        } else {
            // Only earlier rows are in the map, so a row that names itself or a later one fails
            // here.
            const auto controller = packages_.find(row.ControllerKey);
            if (controller == packages_.end()) {
                throw std::logic_error("The dongle package " + std::string(row.Key) + " names no controller package " +
                                       std::string(row.ControllerKey) + " before it");
            }
            record = std::make_shared<Models::FirmwareInfo>(std::string(row.FwPath), row.UpdateType,
                                                            *controller->second.Record);
        }
        record->Identifier = row.Identifier;
        record->EstimatedDuration = row.EstimatedDuration;
        // emplace does not replace an existing entry, so a repeated key shows as false and is
        // reported.
        if (!packages_.emplace(row.Key, Kept{std::move(record), row.ServedOnlyWhen}).second) {
            throw std::logic_error("The package " + std::string(row.Key) + " is given twice");
        }
    }
}

Models::ModeConfig::FirmwareCallback ModelPackages::CallbackFor(std::string_view key,
                                                                std::string mustUpdateBelow) const {
    if (key.empty()) return FirmwareCallbacks::None();
    const auto found = packages_.find(key);
    if (found == packages_.end()) throw std::logic_error("The model has no package " + std::string(key));
    const Kept& kept = found->second;
    // The record's contents choose the kind of callback. For a dongle package mustUpdateBelow is
    // dropped, so its mode's minimum version forces nothing.
    FirmwareCallbacks::Callback usual = kept.Record->ControllerFirmware
                                            ? FirmwareCallbacks::Wireless(kept.Record)
                                            : FirmwareCallbacks::Wired(kept.Record, std::move(mustUpdateBelow));
    if (!kept.ServedOnlyWhen) return usual;
    // The gate is asked at every call, so the answer can change with the proxy's state. Only the
    // named package's own gate counts; that of a controller package inside it is not consulted.
    return [served = kept.ServedOnlyWhen,
            usual = std::move(usual)](const DeviceProxy& proxy) -> std::shared_ptr<Models::FirmwareInfo> {
        return served(proxy) ? usual(proxy) : nullptr;
    };
}

}  // namespace Dravin::Devices::Catalogue
