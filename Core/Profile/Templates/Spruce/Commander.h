#pragma once

#include "Core/Profile/CommandType.h"
#include "Core/Profile/CompareInfo.h"
#include "Core/Profile/ProfileCacheService.h"
#include "Core/Profile/ProfileNumber.h"
#include "Core/Profile/ProfilePacketInfo.h"
#include "Core/Profile/Templates/Spruce/MotorType.h"

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace Dravin::Profile::Templates::Spruce {

// Turns profile operations into the messages a device proxy queues for its controller:
// read requests, write packets, slot lengths, the rumble message, and the packets of a
// save. Stateless; any thread may call it.
//
// The other templates derive from it and override the virtual operations (slot lengths,
// the place of an image in the controller's memory); every operation that builds on
// another calls it virtually, so their rules apply throughout. A derived class that
// overrides one GetReadProfileCommand brings the other in with a using-declaration.
class Commander {
public:
    using Bytes = std::vector<std::uint8_t>;

    // The most image bytes one packet carries.
    static constexpr std::int32_t SinglePacketLength = 55;

    Commander() = default;
    virtual ~Commander() = default;

    // The read requests for the slot's whole image: bytes 0 to GetProfilePacketLength - 1, ReadProfile.
    virtual std::vector<Bytes> GetReadProfileCommand(ProfileNumber profile) const;

    // 5-byte requests [command][profile][offset high][offset low][length] for the image
    // bytes start..end (both included), 55 bytes each but the last; none when end < start.
    // Offsets keep their low 16 bits.
    virtual std::vector<Bytes> GetReadProfileCommand(ProfileNumber profile, std::int32_t start, std::int32_t end,
                                                     CommandType command) const;

    // 60-byte WriteProfile packets that store `data` at image offset `offset`, 55 bytes each
    // but the last; none for empty data.
    virtual std::vector<Bytes> GetWriteProfileCommand(ProfileNumber profile, std::span<const std::uint8_t> data,
                                                      std::int32_t offset) const;

    // The image length of the slot: 480 for Profile1..ProfileShift, 511 for ProfileLight, 1 otherwise.
    virtual std::int32_t GetProfilePacketLength(ProfileNumber profile) const;

    // Whether the received chunk ends exactly at the end of its slot's image.
    virtual bool IsProfileReadComplete(const ProfilePacketInfo& packet) const;

    // The 9-byte rumble message: trigger motors at 0.8 of the strengths (All, Impulse),
    // main motors at the strengths (All, Vibartion), the duration in 10 ms units. Each
    // value is clamped to 0..255, so durations beyond 2550 ms play 2550 ms.
    Bytes GetVibrationCommand(MotorType type, std::int32_t left, std::int32_t right, std::int32_t duration) const;

    // The write packets of a save: the range of `image` that differs from the cache, which
    // takes `image` at once; none when nothing changed. An image that is not exactly the
    // slot's length is refused with ArgumentException before anything is compared, cached
    // or written, so no save can spill over into the controller's neighbouring memory.
    std::vector<Bytes> GetSaveProfileCommand(ProfileNumber profile, std::span<const std::uint8_t> image,
                                             ProfileCacheService& cache) const;
    // The range of a save that differs from the cache, which takes `image` at once; none when
    // nothing changed. The length rule is GetSaveProfileCommand's.
    std::optional<CompareInfo> GetSaveProfileChange(ProfileNumber profile, std::span<const std::uint8_t> image,
                                                    ProfileCacheService& cache) const;

protected:
    // The slot rule of every template: `basic` bytes for Profile1..ProfileShift, `light`
    // for ProfileLight, 1 for any other slot.
    static std::int32_t SlotLength(ProfileNumber profile, std::int32_t basic, std::int32_t light) noexcept;

    Commander(const Commander&) = default;
    Commander& operator=(const Commander&) = default;
};

}  // namespace Dravin::Profile::Templates::Spruce
