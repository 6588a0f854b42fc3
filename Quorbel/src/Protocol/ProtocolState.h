#pragma once

#include "quorbel_product.h"

#include <array>
#include <cstdint>

namespace Quorbel::Protocol {

// The protocol's process-wide values. Only the upgrade's thread touches them; the host must
// not set the ids while a transaction runs.
struct ProtocolState {
    std::uint32_t sdkId = Product::SdkId;
    std::uint16_t toolId = Product::ToolId;
    // Seeds the keystream of every block: the tool id for a connect, then the session value
    // that the connect reply yields.
    std::uint16_t sessionSeed = Product::ToolId;
    std::array<std::uint8_t, 16> hostRandom{};
};

}  // namespace Quorbel::Protocol
