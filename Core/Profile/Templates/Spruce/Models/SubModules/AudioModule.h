/*
 * Maps the 5-byte audio block inside the basic settings to a switch and four byte values. Parsing
 * happens in the constructor, and the order in Layout fixes which byte belongs to which field.
 */
#pragma once

#include "Core/Profile/Templates/Codec/FlagField.h"
#include "Core/Profile/Templates/Codec/NumberField.h"
#include "Core/Profile/Templates/ReversibleModel.h"

#include <cstdint>
#include <utility>

namespace Dravin::Profile::Templates::Spruce::Models::SubModules {

// Headset audio: on or off, then volume, mixer, microphone mute and sensitivity as raw bytes.
class AudioModule final : public ReversibleModel<AudioModule> {
public:
    static constexpr std::int32_t PACKET_LENGTH = 5;

    AudioModule() = default;
    explicit AudioModule(Bytes data) : ReversibleModel(KeepData{}, std::move(data)) { Parse(); }

    bool AudioEn = false;
    std::uint8_t Volume = 0;
    std::uint8_t Mixer = 0;
    // A byte, not a bool, so a value other than 0 or 1 is not reduced to on or off.
    std::uint8_t Mute = 0;
    std::uint8_t Sensitivity = 0;

    static constexpr auto Layout() {
        return Codec::Fields(Codec::Flag(&AudioModule::AudioEn), Codec::Byte("Volume", &AudioModule::Volume),
                             Codec::Byte("Mixer", &AudioModule::Mixer), Codec::Byte("Mute", &AudioModule::Mute),
                             Codec::Byte("Sensitivity", &AudioModule::Sensitivity));
    }
};
// Fails to compile if Layout gains or loses a field without PACKET_LENGTH following.
static_assert(AudioModule::GetPacketLength() == AudioModule::PACKET_LENGTH);

}  // namespace Dravin::Profile::Templates::Spruce::Models::SubModules
