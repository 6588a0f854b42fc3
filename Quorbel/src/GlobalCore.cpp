#include "GlobalCore.h"

#include "Platform/SystemPlatform.h"

namespace Quorbel {

namespace {
// Never destroyed: the host's message thread may still feed frames while the process ends.
std::unique_ptr<QuorbelCore>& instance() {
    static auto* core =
        new std::unique_ptr<QuorbelCore>(std::make_unique<QuorbelCore>(std::make_unique<Platform::SystemPlatform>()));
    return *core;
}
}  // namespace

QuorbelCore& globalCore() { return *instance(); }

void replaceGlobalCore(std::unique_ptr<QuorbelCore> core) { instance() = std::move(core); }

}  // namespace Quorbel
