/*
 * Carries out the page's two update requests, one using the mode's own package and one using a
 * file the user picks. Both look up the mode's package first, take the updater's reservation, tell
 * the page of the start, begin the update and leave finish to report the outcome. The coroutines
 * take their arguments by value, so their frames own the proxy, package and reservation across
 * each wait. The reservation must be held before the start message and is moved into Update
 * afterwards.
 */
#include "Core/Devices/FirmwareUpdateJob.h"

#include "Core/Architecture/Basic/Exceptions.h"
#include "Core/Architecture/Basic/ExtensionMethod.h"
#include "Core/Architecture/Event/Object.h"
#include "Core/Architecture/Logger/Log.h"
#include "Core/Architecture/Logger/RepeatedLines.h"
#include "Core/Devices/DeviceProxy.h"
#include "Core/Devices/LoggedWork.h"
#include "Platform/AppModel/CoreDispatcher.h"
#include "Platform/Storage/FileOpenPicker.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <utility>

namespace Dravin::Devices {

using Architecture::Basic::ExtensionMethod;
using Architecture::Event::Object;
using Architecture::Logger::Log;
using Architecture::Logger::LogEventLevel;
using Architecture::Logger::RepeatedLines;

namespace {

// Payload of "UDiskUpgradeStarted", shared by both paths; the duration comes from the mode's
// package even when the user picked the file.
nlohmann::ordered_json updateStarted(std::int32_t estimatedDuration) {
    auto payload = nlohmann::ordered_json::object();
    payload["smoothProgress"] = true;
    payload["estimatedDuration"] = estimatedDuration;
    return payload;
}

// Here ret is 0 for success and -1 for failure. An unset needToCalibrate leaves the key out
// altogether, so the page can tell "not stated" from false.
nlohmann::ordered_json updateFinished(bool succeeded, std::optional<bool> needToCalibrate) {
    auto payload = nlohmann::ordered_json::object();
    payload["ret"] = succeeded ? 0 : -1;
    if (needToCalibrate) payload["needToCalibrate"] = *needToCalibrate;
    return payload;
}

}  // namespace

void FirmwareUpdateJob::WithModePackage(const std::shared_ptr<DeviceProxy>& proxy,
                                        std::optional<bool> needToCalibrate) {
    const auto package = modePackage(*proxy, "requestToUpdate");
    if (!package) return;
    // Reserved only once a package is known, so a mode without one never blocks another update. An
    // empty reservation means one is running or reserved, and the request ends before the page is
    // told anything.
    auto reservation = proxy->Firmware().Reserve(proxy->InstanceId());
    if (!reservation) return;
    LoggedWork(announce(proxy, std::move(reservation), package, needToCalibrate));
}

void FirmwareUpdateJob::WithPickedFile(const std::shared_ptr<DeviceProxy>& proxy) {
    // Admit decides only whether the line is logged; the request goes on either way.
    if (RepeatedLines::Admit("Request to select a file to update", LogEventLevel::Information)) {
        Log::Information("Request to select a file to update");
    }
    // Needed even though the user supplies the file: its estimated duration and update type are
    // used for the picked package too.
    const auto package = modePackage(*proxy, "requestSelectFileToUpdate");
    if (!package) return;
    const auto window = proxy->Application().WindowDispatcher();
    // Thrown straight to the caller, before any task has been created.
    if (!window) throw Architecture::Basic::InvalidOperationException("There is no window to pick a file in");
    // The picker is run through the window's dispatcher. The lambda captures both shared pointers
    // by value because it may run after this function has returned.
    LoggedWork(window->RunAsync(Platform::AppModel::CoreDispatcherPriority::Normal,
                                [proxy, package] { return LoggedWork(pickAndUpdate(proxy, package)); }));
}

FirmwareUpdateJob::Package FirmwareUpdateJob::modePackage(const DeviceProxy& proxy, std::string_view request) {
    const Models::ModeConfig& mode = proxy.ModeConfig();
    Package package;
    // A mode may have no callback at all, or one that returns null; both leave the package null
    // and end in the same warning.
    if (mode.GetFirmware) package = mode.GetFirmware(proxy);
    if (!package && RepeatedLines::Admit("No firmware package", LogEventLevel::Warning)) {
        Log::Warning(fmt::format("{0} in the mode {1} (product id 0x{2:04X}) has no firmware package: the request {3} "
                                 "of {4} sent nothing",
                                 proxy.Config().ProductType, mode.ThemeFolder, mode.Pid, request, proxy.InstanceId()));
    }
    return package;
}

FirmwareUpdateJob::Task FirmwareUpdateJob::announce(std::shared_ptr<DeviceProxy> proxy,
                                                    IFirmwareUpdater::Reservation reservation, Package package,
                                                    std::optional<bool> needToCalibrate) {
    // Taken before the page is told, so the logged cost includes the wait for that message.
    const auto started = std::chrono::steady_clock::now();
    auto shown =
        proxy->Application().SendMsgToWeb("UDiskUpgradeStarted", Object(updateStarted(package->EstimatedDuration)));
    // Waiting here keeps the order: the start is handed on before the update begins. If the wait
    // throws, the coroutine's reservation is destroyed unused and thereby given up.
    co_await shown;
    // Nobody waits for the update; its end reaches the page by itself.
    // A dongle's package carries the package of the controller behind the dongle.
    auto update =
        proxy->Firmware().Update(std::move(reservation), proxy->Device(), package->FwPath, package->UpdateType,
                                 {package->Version, package->ControllerFirmware != nullptr});
    LoggedWork(finish(proxy, std::move(update), started, needToCalibrate));
}

FirmwareUpdateJob::Task FirmwareUpdateJob::pickAndUpdate(std::shared_ptr<DeviceProxy> proxy, Package package) {
    Platform::Storage::FileOpenPicker picker;
    picker.FileTypeFilter().push_back(".ufw");
    auto picking = picker.PickSingleFileAsync();
    const auto file = co_await picking;
    // A cancelled pick ends here, with no reservation taken and no start announced. While the
    // picker is open nothing is reserved, so another update can still begin.
    if (!file) co_return;
    // Taken before the page hears of the start, so that a second request meanwhile is refused.
    auto reservation = proxy->Firmware().Reserve(proxy->InstanceId());
    if (!reservation) co_return;
    auto shown =
        proxy->Application().SendMsgToWeb("UDiskUpgradeStarted", Object(updateStarted(package->EstimatedDuration)));
    co_await shown;
    const auto started = std::chrono::steady_clock::now();
    // This overload takes no version, as that of a picked file is unknown.
    auto update = proxy->Firmware().Update(std::move(reservation), proxy->Device(), *file, package->UpdateType);
    LoggedWork(finish(proxy, std::move(update), started, std::nullopt));
}

FirmwareUpdateJob::Task FirmwareUpdateJob::finish(std::shared_ptr<DeviceProxy> proxy,
                                                  Architecture::Async::Task<bool> update,
                                                  std::chrono::steady_clock::time_point started,
                                                  std::optional<bool> needToCalibrate) {
    // A false result is no error here: it is logged and sent to the page as ret -1.
    const bool succeeded = co_await update;
    const auto cost =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started).count();
    Log::Information(
        fmt::format("Update finished with result: {0}, cost: {1}ms", ExtensionMethod::ToStr(succeeded), cost));
    auto finished =
        proxy->Application().SendMsgToWeb("UDiskUpgradeFinished", Object(updateFinished(succeeded, needToCalibrate)));
    co_await finished;
}

}  // namespace Dravin::Devices
