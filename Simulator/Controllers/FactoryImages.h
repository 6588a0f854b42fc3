#pragma once

#include "Simulator/Controllers/ControllerModel.h"
#include "Simulator/Controllers/ProfileMemory.h"

#include <cstdint>
#include <filesystem>
#include <map>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace Dravin::Simulator::Controllers {

// A factory image folder or file that cannot be used; the text names the file and why.
class FactoryImageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The profile memory the simulated controllers leave the factory with, read from
// <folder>/<Model>/<slot>.hex (format in Simulator/FactoryImages/README.md). A slot
// without a file keeps the memory's own pattern.
class FactoryImages {
public:
    // Every image under `folder`, checked strictly: throws a FactoryImageError for a
    // missing folder, a file or folder that names no model or slot, a malformed byte, or
    // an image whose length is not its slot's.
    static FactoryImages Load(const std::filesystem::path& folder);

    // Writes the model's images into `memory`, the light one at the model's light offset.
    void Apply(const ControllerModel& model, ProfileMemory& memory) const;

    // The image of `slot` of the model called `model`, or null.
    const std::vector<std::uint8_t>* Find(std::string_view model, std::uint8_t slot) const;

private:
    std::map<std::pair<std::string, std::uint8_t>, std::vector<std::uint8_t>> images_;
};

}  // namespace Dravin::Simulator::Controllers
