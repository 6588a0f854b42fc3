/*
 * Reads factory memory images from a folder tree and copies them into a controller's profile
 * memory. Load walks the model folders, then their slot files; each entry must match a known model
 * and slot before its text is parsed and its length checked. The images are kept under model name
 * and slot, and an error throws before Load returns, so a caller gets the whole set or none. Apply
 * later looks up each slot through Find and writes what is there.
 */
#include "Simulator/Controllers/FactoryImages.h"

#include "Core/Architecture/Basic/AsciiText.h"

#include <algorithm>
#include <fstream>
#include <sstream>

namespace Dravin::Simulator::Controllers {

namespace {

std::string quoted(const std::filesystem::path& path) { return "\"" + path.string() + "\""; }

const ControllerModel& modelOfFolder(const std::filesystem::directory_entry& entry) {
    const auto name = entry.path().filename().string();
    const auto models = ControllerModels();
    const auto found = std::find_if(models.begin(), models.end(), [&name](const auto& m) { return m.Name == name; });
    // The name must match exactly, case included. A model with a profile length of 0, such as
    // Unsupported, is refused like an unknown name.
    if (!entry.is_directory() || found == models.end() || found->ProfileLength == 0) {
        throw FactoryImageError("factory image " + quoted(entry.path()) +
                                " is not the folder of a simulated controller model with profile memory");
    }
    return *found;
}

// The slot a file is for, and the bytes its image must have.
std::pair<std::uint8_t, std::size_t> slotOfFile(const ControllerModel& model,
                                                const std::filesystem::directory_entry& entry) {
    const auto name = entry.path().filename().string();
    for (std::uint8_t slot = 1; slot <= 5; ++slot) {
        if (entry.is_regular_file() && name == std::to_string(slot) + ".hex") return {slot, model.ProfileLength};
    }
    // Models with a light length of 0, such as Birch and RowanLite, take no light file;
    // RowanLitePlus takes one of a single byte.
    if (entry.is_regular_file() && model.LightLength > 0 && name == std::to_string(ProfileMemory::LightSlot) + ".hex") {
        return {ProfileMemory::LightSlot, model.LightLength};
    }
    throw FactoryImageError("factory image " + quoted(entry.path()) + " is not a slot file of " +
                            std::string(model.Name) + " (1.hex to 5.hex" + (model.LightLength > 0 ? ", 32.hex" : "") +
                            ")");
}

std::vector<std::uint8_t> readHex(const std::filesystem::path& file) {
    std::ifstream in(file);
    if (!in) throw FactoryImageError("factory image " + quoted(file) + " cannot be read");
    std::vector<std::uint8_t> bytes;
    std::string line;
    for (std::size_t number = 1; std::getline(in, line); ++number) {
        // Without a '#', find gives npos and substr keeps the whole line. A blank line or one that
        // is all comment yields no words, but still counts in the line number.
        std::istringstream words(line.substr(0, line.find('#')));
        for (std::string word; words >> word;) {
            // A word of another length gives -1 for both digits, so "7" and "0x41" are refused,
            // while "41" becomes 4 * 16 + 1 = 65.
            const int high = word.size() == 2 ? Architecture::Basic::AsciiText::HexDigitValue(word[0]) : -1;
            const int low = word.size() == 2 ? Architecture::Basic::AsciiText::HexDigitValue(word[1]) : -1;
            if (high < 0 || low < 0) {
                throw FactoryImageError("factory image " + quoted(file) + " line " + std::to_string(number) + ": \"" +
                                        word + "\" is not a byte of two hexadecimal digits");
            }
            bytes.push_back(static_cast<std::uint8_t>(high * 16 + low));
        }
    }
    // The loop also ends at the normal end of the file; bad() tells a read error apart, so a
    // partly read image is not returned.
    if (in.bad()) throw FactoryImageError("factory image " + quoted(file) + " cannot be read");
    return bytes;
}

}  // namespace

FactoryImages FactoryImages::Load(const std::filesystem::path& folder) {
    if (!std::filesystem::is_directory(folder)) {
        throw FactoryImageError("factory image folder " + quoted(folder) + " does not exist");
    }
    FactoryImages images;
    for (const auto& modelEntry : std::filesystem::directory_iterator(folder)) {
        // The format's description sits beside the images in the source tree.
        if (modelEntry.is_regular_file() && modelEntry.path().filename() == "README.md") continue;
        const auto& model = modelOfFolder(modelEntry);
        for (const auto& slotEntry : std::filesystem::directory_iterator(modelEntry.path())) {
            const auto [slot, length] = slotOfFile(model, slotEntry);
            auto bytes = readHex(slotEntry.path());
            // The light length counts the image alone, without its offset: BirchProAir takes 21
            // bytes here, not 3776.
            if (bytes.size() != length) {
                throw FactoryImageError("factory image " + quoted(slotEntry.path()) + " holds " +
                                        std::to_string(bytes.size()) + " bytes, but slot " + std::to_string(slot) +
                                        " of " + std::string(model.Name) + " takes " + std::to_string(length));
            }
            // File names in a folder are unique, so no key comes twice and emplace drops no image.
            images.images_.emplace(std::pair{std::string(model.Name), slot}, std::move(bytes));
        }
    }
    return images;
}

void FactoryImages::Apply(const ControllerModel& model, ProfileMemory& memory) const {
    for (std::uint8_t slot = 1; slot <= 5; ++slot) {
        if (const auto* image = Find(model.Name, slot)) memory.Write(slot, 0, *image);
    }
    // The light image starts at the model's offset, so BirchProAir's 21 bytes land at 3755 to 3775
    // of the slot.
    if (const auto* light = Find(model.Name, ProfileMemory::LightSlot)) {
        memory.Write(ProfileMemory::LightSlot, model.LightOffset, *light);
    }
}

// The pointer is into the map, so it must not be used after this object is gone.
const std::vector<std::uint8_t>* FactoryImages::Find(std::string_view model, std::uint8_t slot) const {
    const auto found = images_.find(std::pair{std::string(model), slot});
    return found == images_.end() ? nullptr : &found->second;
}

}  // namespace Dravin::Simulator::Controllers
