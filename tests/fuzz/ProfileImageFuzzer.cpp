// Arbitrary controller bytes into the basic profile image and the profile packet: only
// the refusals they document may come out, never a crash or an over-read.

#include "Core/Architecture/Basic/Exceptions.h"
#include "Core/Profile/Templates/Spruce/BasicProfileInfo.h"
#include "Core/Profile/Templates/Spruce/ProfilePacketInfo.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

using namespace Dravin::Profile::Templates::Spruce;
using Dravin::Architecture::Basic::ArgumentException;
using Dravin::Architecture::Basic::IndexOutOfRangeException;

namespace {

void image(const std::vector<std::uint8_t>& bytes) {
    try {
        BasicProfileInfo parsed(bytes);
        // A parsed image always writes back whole, and what it writes parses again.
        const auto written = parsed.Serialize();
        if (written.size() != static_cast<std::size_t>(BasicProfileInfo::GetPacketLength())) std::abort();
        BasicProfileInfo again(written);
    } catch (const IndexOutOfRangeException&) {
        if (bytes.size() >= static_cast<std::size_t>(BasicProfileInfo::GetPacketLength())) std::abort();
    }
}

void packet(const std::vector<std::uint8_t>& bytes) {
    try {
        const ProfilePacketInfo received(bytes);
        if (bytes.size() != ProfilePacketInfo::RECEIVED_PACKET_LENGTH || received.ExtraData.size() > 55) std::abort();
    } catch (const ArgumentException&) {
        if (bytes.size() == ProfilePacketInfo::RECEIVED_PACKET_LENGTH) std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::vector<std::uint8_t> bytes(data, data + size);
    image(bytes);
    packet(bytes);
    // Reached from any input, however short: the packet's own length.
    if (size >= 1) {
        std::vector<std::uint8_t> sixty(bytes);
        sixty.resize(ProfilePacketInfo::RECEIVED_PACKET_LENGTH);
        packet(sixty);
    }
    return 0;
}
