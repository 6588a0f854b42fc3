#include "QuorbelCore.h"

namespace Quorbel {

QuorbelCore::QuorbelCore(std::unique_ptr<Platform::PlatformServices> platform)
    : platform_(std::move(platform)),
      link_(*platform_),
      blocks_(protocolState_, *platform_),
      transactions_(link_, blocks_, *platform_) {}

void QuorbelCore::setSdkAndToolId(std::uint32_t sdkId, std::uint16_t toolId) {
    protocolState_.sdkId = sdkId;
    protocolState_.toolId = toolId;
}

}  // namespace Quorbel
