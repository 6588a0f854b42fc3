/*
 * Keeps one byte image per profile slot in a map that is guarded by a single mutex. Read answers
 * build an image up through PutDataToProfile, and Update replaces it whole. Compare measures a new
 * image against the held one and can store it under the same lock, so no other writer gets between
 * the comparison and the store.
 */
#include "Core/Profile/ProfileCacheService.h"

#include "Core/Architecture/Basic/BytesCompare.h"
#include "Core/Architecture/Basic/Exceptions.h"
#include "Core/Architecture/Logger/LogHelper.h"

#include <fmt/format.h>

#include <algorithm>
#include <exception>

namespace Dravin::Profile {

using Architecture::Basic::ArgumentException;
using Templates::Spruce::ProfilePacketInfo;

ProfileCacheService::Bytes ProfileCacheService::Get(ProfileNumber profile) const {
    std::lock_guard lock(mutex_);
    const auto found = ProfileData.find(profile);
    // The returned copy is made before the guard releases the lock, so a writer on another thread
    // cannot change it halfway.
    return found == ProfileData.end() ? Bytes{} : found->second;
}

ProfileCacheService::Bytes ProfileCacheService::GetStored(ProfileNumber profile) const {
    std::lock_guard lock(mutex_);
    const auto found = ProfileData.find(profile);
    if (found == ProfileData.end()) {
        throw Architecture::Basic::KeyNotFoundException(
            fmt::format("{} has no cached image: it was never read or stored", ToString(profile)));
    }
    return found->second;
}

void ProfileCacheService::Update(ProfileNumber profile, std::span<const std::uint8_t> bytes) {
    std::lock_guard lock(mutex_);
    ProfileData[profile] = Bytes(bytes.begin(), bytes.end());
}

bool ProfileCacheService::PutDataToProfile(ProfileNumber profile, const ProfilePacketInfo& packet,
                                           std::int32_t baseOffset) noexcept {
    try {
        // Every bound is checked before the image is touched, so a refused chunk leaves it as it was.
        const std::int64_t start = std::int64_t{baseOffset} + packet.Offset();
        const std::int64_t length = packet.PacketLength;
        // A received packet keeps its declared length even when ExtraData was clipped: a declared
        // 200 with 55 bytes carried is refused here, before copy_n could read past the data.
        if (length < 0 || static_cast<std::uint64_t>(length) > packet.ExtraData.size()) {
            throw ArgumentException(
                fmt::format("the packet declares {} bytes but carries {}", length, packet.ExtraData.size()), "packet");
        }
        if (start < 0) {
            throw ArgumentException(
                fmt::format("the chunk would start at {}, before the image (base offset {}, packet offset {})", start,
                            baseOffset, packet.Offset()),
                "baseOffset");
        }
        // Both terms are non-negative by now. Base offset 0, packet offset 260 and length 55 give
        // an end of 315, the size the image must at least have.
        const auto end = static_cast<std::size_t>(start + length);

        std::lock_guard lock(mutex_);
        // Grown in place: the new slot is built before insertion and resize keeps the image on failure.
        auto found = ProfileData.find(profile);
        if (found == ProfileData.end()) {
            // A first chunk at 260 leaves bytes 0 to 259 zero until other chunks fill them, so
            // chunks may come in any order. Even a chunk of length 0 creates the slot, which
            // GetStored then accepts.
            found = ProfileData.emplace(profile, Bytes(end, 0)).first;
        } else if (found->second.size() < end) {
            found->second.resize(end, 0);
        }
        std::copy_n(packet.ExtraData.begin(), length, found->second.begin() + start);
        return true;
    } catch (const std::exception& exception) {
        Architecture::Logger::LogHelper::Error("PutDataToProfile exception: {0}", exception);
        return false;
    }
}

std::optional<CompareInfo> ProfileCacheService::Compare(ProfileNumber profile, std::span<const std::uint8_t> bytes,
                                                        bool update) {
    std::lock_guard lock(mutex_);
    const auto found = ProfileData.find(profile);
    const std::span<const std::uint8_t> cached =
        found == ProfileData.end() ? std::span<const std::uint8_t>{} : std::span<const std::uint8_t>(found->second);
    // A slot never filled compares as an empty image, so empty `bytes` against it also counts as
    // equal, and no slot is created.
    if (std::ranges::equal(bytes, cached)) return std::nullopt;

    const auto range = Architecture::Basic::BytesCompare::Diff(bytes, cached);
    CompareInfo changed;
    changed.Offset = range.StartDiffIndex;
    // EndDiffIndex is inclusive: cached 1 2 3 4 against new 1 9 8 4 gives indexes 1 to 2, so
    // Offset is 1 and Bytes is 9 8. An end before the start leaves Bytes empty.
    if (range.EndDiffIndex >= range.StartDiffIndex) {
        changed.Bytes.assign(bytes.begin() + range.StartDiffIndex, bytes.begin() + range.EndDiffIndex + 1);
    }
    // Must follow the diff, because `cached` views the vector that this assignment replaces.
    if (update) ProfileData[profile] = Bytes(bytes.begin(), bytes.end());
    return changed;
}

}  // namespace Dravin::Profile
