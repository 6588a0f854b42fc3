#pragma once

#include "Core/Profile/Templates/Spruce/Commander.h"

#include <cstdint>
#include <span>
#include <vector>

namespace Dravin::Profile::Templates::BirchProAir {

// The BirchProAir family's commands: basic slots as the base template's, the light slot a
// 21-byte image that lies ProfileLightOffset bytes into the controller's light slot. Ranged
// reads, writes and the read-complete end of the light slot are moved by that offset; the
// whole-slot read and the save reach them through the virtual operations, so the offset is
// added exactly once.
class Commander : public Spruce::Commander {
public:
    Commander();

    using Spruce::Commander::GetReadProfileCommand;

    std::int32_t ProfileLightOffset() const noexcept { return lightOffset_; }

    std::vector<Bytes> GetReadProfileCommand(Spruce::ProfileNumber profile, std::int32_t start, std::int32_t end,
                                             Spruce::CommandType command) const override;
    std::vector<Bytes> GetWriteProfileCommand(Spruce::ProfileNumber profile, std::span<const std::uint8_t> data,
                                              std::int32_t offset) const override;
    // 480 for the basic slots, 21 for ProfileLight, 1 otherwise.
    std::int32_t GetProfilePacketLength(Spruce::ProfileNumber profile) const override;
    // A light chunk is the last when it ends at the image's end within the slot.
    bool IsProfileReadComplete(const Spruce::ProfilePacketInfo& packet) const override;

protected:
    explicit Commander(std::int32_t lightOffset) : lightOffset_(lightOffset) {}

private:
    std::int32_t lightOffset_;

    // The light slot's ranges move by the offset; the others stay.
    std::int64_t shift(Spruce::ProfileNumber profile) const noexcept;
};

}  // namespace Dravin::Profile::Templates::BirchProAir
