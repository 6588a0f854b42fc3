#pragma once

#include "Core/Architecture/Basic/JsonPayload.h"

namespace Dravin::Devices {

// The payload of a page request, as the proxies read it.
using RequestPayload = Architecture::Basic::JsonPayload;

}  // namespace Dravin::Devices
