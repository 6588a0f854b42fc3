#pragma once

#include "Link/GipLink.h"
#include "Package/FirmwareImageState.h"
#include "Platform/PlatformServices.h"
#include "Protocol/CommandBlocks.h"
#include "Protocol/ProtocolState.h"
#include "Protocol/Transactions.h"

#include <cstdint>
#include <memory>

namespace Quorbel {

// Everything the library keeps between calls, with the platform services it runs on. The
// exported functions work on one process-wide instance (GlobalCore.h).
class QuorbelCore {
public:
    explicit QuorbelCore(std::unique_ptr<Platform::PlatformServices> platform);

    QuorbelCore(const QuorbelCore&) = delete;
    QuorbelCore& operator=(const QuorbelCore&) = delete;

    Platform::PlatformServices& platform() { return *platform_; }
    Link::GipLink& link() { return link_; }
    Protocol::ProtocolState& protocolState() { return protocolState_; }
    Protocol::CommandBlocks& blocks() { return blocks_; }
    Protocol::Transactions& transactions() { return transactions_; }

    // The ids take effect at the next connect.
    void setSdkAndToolId(std::uint32_t sdkId, std::uint16_t toolId);

    // Any non-zero flag selects the triple layout; the flag is read at every call.
    void setDualUbootEnabled(std::uint32_t enabled) { dualUbootEnabled_ = enabled; }
    bool tripleLayoutSelected() const { return dualUbootEnabled_ != 0; }
    void setDualBackupBurning(std::uint32_t enabled) { dualBackupBurning_ = enabled; }
    bool dualBackupBurning() const { return dualBackupBurning_ != 0; }

    Package::FirmwareImageState& singleLayoutState() { return singleLayout_; }
    Package::FirmwareImageState& tripleLayoutState() { return tripleLayout_; }
    Package::FirmwareImageState& selectedLayoutState() {
        return tripleLayoutSelected() ? tripleLayout_ : singleLayout_;
    }

private:
    std::unique_ptr<Platform::PlatformServices> platform_;
    Link::GipLink link_;
    Protocol::ProtocolState protocolState_;
    Protocol::CommandBlocks blocks_;
    Protocol::Transactions transactions_;
    Package::FirmwareImageState singleLayout_;
    Package::FirmwareImageState tripleLayout_;
    std::uint32_t dualUbootEnabled_ = 0;
    std::uint32_t dualBackupBurning_ = 0;
};

}  // namespace Quorbel
