#pragma once

#include "QuorbelCore.h"

#include <memory>

namespace Quorbel {

// The instance the exported functions work on, created with the system's services on first use.
QuorbelCore& globalCore();

// Puts a new instance in place of the current one (inside the process only; this is not
// exported). Only while no exported function runs and no host thread feeds frames.
void replaceGlobalCore(std::unique_ptr<QuorbelCore> core);

}  // namespace Quorbel
