#pragma once

#include "Core/Profile/CompareInfo.h"
#include "Core/Profile/ProfileNumber.h"
#include "Core/Profile/ProfilePacketInfo.h"

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <span>
#include <vector>

namespace Dravin::Profile {

// The byte image a device proxy believes its controller holds in each profile slot:
// assembled from read answers chunk by chunk, compared with a newly serialised image
// before a save so that only the changed range is written. Memory only; one per proxy.
//
// Controller messages are handled concurrently and saves come from the UI thread, so
// every operation holds the cache's lock for its whole read-modify-write, and images are
// handed out as copies.
class ProfileCacheService {
public:
    using Bytes = std::vector<std::uint8_t>;
    using ProfileNumber = Templates::Spruce::ProfileNumber;

    // The slot's image; empty for a slot that was never filled.
    Bytes Get(ProfileNumber profile) const;
    // The slot's image; KeyNotFoundException for a slot that was never filled.
    Bytes GetStored(ProfileNumber profile) const;

    // The slot's image becomes a copy of `bytes`.
    void Update(ProfileNumber profile, std::span<const std::uint8_t> bytes);

    // Copies the packet's PacketLength bytes of ExtraData into the slot's image at
    // baseOffset + the packet's Offset, growing the image with zero bytes as needed; true
    // when it did. A chunk that cannot be placed (declaring more bytes than it carries,
    // starting before the image) is logged at Error as "PutDataToProfile exception: {0}"
    // and leaves the slot as it was; nothing is thrown.
    bool PutDataToProfile(ProfileNumber profile, const Templates::Spruce::ProfilePacketInfo& packet,
                          std::int32_t baseOffset) noexcept;

    // Nothing when `bytes` equals the slot's image (the cache is then left alone).
    // Otherwise the range to write: the whole of `bytes` from 0 when the lengths differ
    // (a never-filled slot included), else from the first to the last differing byte;
    // with `update` the slot takes `bytes` at once.
    std::optional<CompareInfo> Compare(ProfileNumber profile, std::span<const std::uint8_t> bytes, bool update);

private:
    mutable std::mutex mutex_;
    std::map<ProfileNumber, Bytes> ProfileData;
};

}  // namespace Dravin::Profile
