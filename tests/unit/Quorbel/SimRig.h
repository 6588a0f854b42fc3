#pragma once

#include "VirtualRig.h"

namespace Quorbel::Testing {

// A virtual-clock rig whose link is open as "F", for driving transactions directly.
class SimRig : public VirtualRig {
public:
    explicit SimRig(BootCodeConfig config = {}) : VirtualRig(std::move(config)) { host().open(); }

    Protocol::Transactions& transactions() { return core().transactions(); }
    const Link::DeviceRecord& link() { return host().record(); }
};

}  // namespace Quorbel::Testing
