#pragma once

#include "ScenarioProgram.h"

#include <fmt/format.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace Dravin::Testing {

// The profile bytes the end-to-end tests expect of the simulated controllers.
struct ScenarioImages {
    using Bytes = std::vector<std::uint8_t>;

    // The image a simulated controller of `model` leaves the factory with in `slot`: the
    // file the test installs beside the program (pairs of hexadecimal digits, "#" to the end
    // of a line a comment).
    static Bytes FactoryImage(const std::string& model, int slot) {
        std::ifstream in(ScenarioProgram::FactoryImagesFolder() / model / (std::to_string(slot) + ".hex"));
        Bytes bytes;
        for (std::string line; std::getline(in, line);) {
            std::istringstream words(line.substr(0, line.find('#')));
            for (std::string word; words >> word;) {
                bytes.push_back(static_cast<std::uint8_t>(std::stoul(word, nullptr, 16)));
            }
        }
        return bytes;
    }

    // Upper-case hexadecimal pairs, as the dump writes them.
    static std::string Hex(const Bytes& bytes) {
        std::string text;
        for (const auto byte : bytes) text += fmt::format("{:02X}", byte);
        return text;
    }

    // A profile name as every model's image holds it: UTF-8, zero-padded to 32 bytes.
    static Bytes NameField(std::string_view name) {
        Bytes field(name.begin(), name.end());
        field.resize(32, 0);
        return field;
    }

    // The write packets of the range from the first to the last byte in which `after`
    // differs from `before`: 03, slot, offset high and low, length (at most 55), the data,
    // zero-padded to 60 bytes.
    static std::vector<std::string> WritePackets(int slot, const Bytes& before, const Bytes& after) {
        std::size_t first = 0;
        while (first < before.size() && before[first] == after[first]) ++first;
        std::size_t last = before.size();
        while (last > first && before[last - 1] == after[last - 1]) --last;
        std::vector<std::string> packets;
        for (std::size_t at = first; at < last; at += 55) {
            const std::size_t length = std::min<std::size_t>(55, last - at);
            Bytes packet{0x03, static_cast<std::uint8_t>(slot), static_cast<std::uint8_t>(at >> 8),
                         static_cast<std::uint8_t>(at & 0xFF), static_cast<std::uint8_t>(length)};
            packet.insert(packet.end(), after.begin() + static_cast<std::ptrdiff_t>(at),
                          after.begin() + static_cast<std::ptrdiff_t>(at + length));
            packet.resize(60, 0);
            packets.push_back(Hex(packet));
        }
        return packets;
    }
};

}  // namespace Dravin::Testing
