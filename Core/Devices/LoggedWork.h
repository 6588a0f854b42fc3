#pragma once

#include "Core/Architecture/Async/Task.h"

namespace Dravin::Devices {

// Work nobody waits for: its failure ends in the log.
Architecture::Async::Task<> LoggedWork(Architecture::Async::Task<> work);

}  // namespace Dravin::Devices
