// ufwpack: makes a firmware package (.ufw) from a flash image and an identity.
//
//   ufwpack --layout triple --pid WB_PQ4203_DV --vid 3A7F --output WB_PQ4203_DV_V999_Key.ufw
//           [--no-key | --key-seed TEXT] [--page-size 256 --page-size 4096] [--flash-mode 16]
//           [--split 0x2000] [--app FILE | --app-size BYTES --content-seed TEXT] [--no-triple-uboot]
//
// A made-up application starts with "FWVERSION=" and the four version digits of the output's
// name ("_V999" gives "0999"), where a simulated controller finds the version it was updated to.

#include "PackageBuilder/KeyMaterialSource.h"
#include "PackageBuilder/PackageBuilder.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <optional>
#include <regex>
#include <stdexcept>
#include <string>
#include <vector>

namespace PB = Dravin::Tools::PackageBuilder;

namespace {

std::vector<std::uint8_t> readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        throw std::runtime_error("cannot read the application image " + path.string());
    }
    // Stream buffer iterators take the bytes as they are, without skipping whitespace. An empty
    // file gives an empty application, not an error.
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Stands in for a firmware build: bytes that differ with every seed text.
std::vector<std::uint8_t> syntheticApplication(std::size_t size, const std::string& seedText) {
    auto material = PB::KeyMaterialSource::fromText(seedText);
    std::vector<std::uint8_t> bytes(size);
    std::uint32_t state = 2166136261u;
    // Folds the key material of the seed text into one 32-bit state; the unsigned arithmetic wraps
    // by design. The same text therefore gives the same bytes on every run, and a shorter size
    // gives the beginning of a longer one.
    for (std::uint8_t b : material) {
        state = (state ^ b) * 16777619u;
    }
    for (auto& byte : bytes) {
        state = state * 1664525u + 1013904223u;
        // The top byte is used because the low bits of such a generator repeat quickly: with an
        // odd multiplier and an odd increment, the lowest bit just flips at each step.
        byte = static_cast<std::uint8_t>(state >> 24);
    }
    return bytes;
}

// The version of a package name such as "WB_PQ4203_DV_V999_Key.ufw", as four digits.
std::optional<std::string> versionDigitsOf(const std::filesystem::path& output) {
    // The version must end the stem, apart from a key suffix. "X_V12_No_Key.ufw" gives "0012",
    // while "X_V12345.ufw" and "X_V999_beta.ufw" give nothing.
    static const std::regex version("_V([0-9]{1,4})(_No_Key|_Key)?$");
    std::smatch match;
    const auto stem = output.stem().string();
    if (!std::regex_search(stem, match, version)) {
        return std::nullopt;
    }
    auto digits = match[1].str();
    // The pattern allows at most four digits, so the subtraction cannot go below zero.
    return std::string(4 - digits.size(), '0') + digits;
}

void markVersion(std::vector<std::uint8_t>& application, const std::string& digits) {
    const std::string marker = "FWVERSION=" + digits;
    // The marker overwrites the first 14 bytes, ten of text and four digits, and leaves the size
    // unchanged. A smaller application is refused, as the copy would run past its end.
    if (application.size() < marker.size()) {
        throw std::runtime_error("cannot mark the version: the made-up application of " +
                                 std::to_string(application.size()) + " bytes is shorter than \"" + marker + "\"");
    }
    std::copy(marker.begin(), marker.end(), application.begin());
}

// Written beside the target and renamed, so a failed run never leaves half a package.
void writeFile(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
    // A bare file name has no parent path, and there is no directory to create for it.
    if (path.has_parent_path()) {
        std::filesystem::create_directories(path.parent_path());
    }
    auto temporary = path;
    // Appended to the full name, so "a.ufw" becomes "a.ufw.part" in the same directory and the
    // rename stays within one file system.
    temporary += ".part";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        // Flushing here brings out write errors while the target is still untouched. A stream that
        // failed to open is caught by the same test. The enclosing block closes the file before
        // the rename, which Windows would refuse for an open file.
        if (!out.flush()) {
            throw std::runtime_error("cannot write " + temporary.string());
        }
    }
    std::filesystem::rename(temporary, path);
}

}  // namespace

int main(int argc, char** argv) {
    CLI::App app{"Makes a firmware package (.ufw) from a flash image and an identity."};
    std::string layout = "single";
    std::string pid;
    std::string vid;
    std::string keySeed;
    bool noKey = false;
    std::vector<unsigned> pageSizes;
    unsigned flashMode = 0;
    std::uint32_t split = 0x2000;
    std::string appFile;
    std::size_t appSize = 0x8000;
    std::string contentSeed;
    bool noTripleUboot = false;
    std::string output;

    app.add_option("--layout", layout, "single or triple")->check(CLI::IsMember({"single", "triple"}));
    app.add_option("--pid", pid, "PID text, at most 16 characters")->required();
    app.add_option("--vid", vid, "VID text, at most 4 characters")->required();
    // The option is kept so that --no-key can exclude it: a package without key block has no use
    // for a key text.
    auto* seedOption =
        app.add_option("--key-seed", keySeed, "text the key material is derived from (default: the PID)");
    app.add_flag("--no-key", noKey, "a package without key block (firmware key 0)")->excludes(seedOption);
    app.add_option("--page-size", pageSizes, "page size of an image, 256 or 4096; once per image (default: both)")
        ->check(CLI::IsMember({256u, 4096u}));
    app.add_option("--flash-mode", flashMode, "0, 1 or 16 (the triple layout takes 16)")
        ->check(CLI::IsMember({0u, 1u, 16u}));
    app.add_option("--split", split, "where the application begins in each image");
    auto* appOption = app.add_option("--app", appFile, "the application image");
    app.add_option("--app-size", appSize, "size of a made-up application")->excludes(appOption);
    app.add_option("--content-seed", contentSeed, "text the made-up application is derived from (default: the PID)");
    app.add_flag("--no-triple-uboot", noTripleUboot, "triple layout: TRIPLE_UBOOT = NO");
    app.add_option("--output", output, "the package file to write")->required();
    // On a bad argument or a help request this macro prints the message and returns from main, so
    // nothing below runs.
    CLI11_PARSE(app, argc, argv);

    try {
        PB::PackageDescription description;
        description.layout = layout == "triple" ? PB::PackageLayout::Triple : PB::PackageLayout::Single;
        description.identity.pid = pid;
        description.identity.vid = vid;
        if (!noKey) {
            // An empty --key-seed counts as not given, and the PID takes its place.
            description.identity.keyMaterial = PB::KeyMaterialSource::fromText(keySeed.empty() ? pid : keySeed);
        }
        description.tripleUboot = !noTripleUboot;
        if (description.layout == PB::PackageLayout::Triple) {
            // Replaces any --flash-mode given, since the image builder accepts no other mode for
            // the triple layout. It has to happen before the images are described below.
            flashMode = 16;
        }
        auto application = appFile.empty() ? syntheticApplication(appSize, contentSeed.empty() ? pid : contentSeed)
                                           : readFile(appFile);
        // Only a made-up application is marked; one read from a file goes in byte for byte. An
        // output name without a version leaves the made-up one unmarked too.
        if (const auto digits = versionDigitsOf(output); appFile.empty() && digits) {
            markVersion(application, *digits);
        }
        if (pageSizes.empty()) {
            pageSizes = {256, 4096};
        }
        for (unsigned pageSize : pageSizes) {
            PB::FlashImageDescription image;
            // 256 gives 0x01 and 4096 gives 0x10, the two page units the image builder accepts.
            image.pageUnit = static_cast<std::uint8_t>(pageSize / 256);
            image.flashMode = flashMode;
            image.splitPoint = split;
            // The added "/boot" gives the boot code other bytes than an application derived from
            // the PID. It is the same in each image and does not depend on --content-seed.
            image.bootCode = syntheticApplication(0x400, pid + "/boot");
            image.application = application;
            description.images.push_back(std::move(image));
        }
        // The package is complete in memory before writeFile starts, so a description that the
        // builder rejects leaves an existing output file as it was.
        writeFile(output, PB::PackageBuilder::build(description));
    } catch (const std::exception& error) {
        std::cerr << "ufwpack: " << error.what() << '\n';
        return 1;
    }
    return 0;
}
