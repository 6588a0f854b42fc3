/*
 * Turns request paths for a virtual host into files under one folder and reads them into
 * responses. The constructor stores the folder in canonical form, and Resolve relies on that when
 * it compares a canonical candidate with it. A request goes from Serve to Resolve, which cuts off
 * the query, decodes, walks the segments and checks where the file really lies; a refusal at any
 * step ends as the same 404 in Serve.
 */
#include "Platform/Browser/VirtualHostFolder.h"

#include "Core/Architecture/Basic/AsciiText.h"
#include "Platform/Browser/MimeTypes.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <system_error>

namespace Dravin::Platform::Browser {

namespace {

// Compares whole path components, not characters, so with the root /srv/app the file /srv/app2/x
// is outside: app and app2 differ before the root is used up.
bool isInside(const std::filesystem::path& root, const std::filesystem::path& candidate) {
    auto [rootEnd, candidateAt] = std::mismatch(root.begin(), root.end(), candidate.begin(), candidate.end());
    return rootEnd == root.end();
}

}  // namespace

VirtualHostFolder::VirtualHostFolder(const std::filesystem::path& folder) {
    std::error_code error;
    auto canonical = std::filesystem::canonical(folder, error);
    if (error || !std::filesystem::is_directory(canonical, error)) {
        throw std::invalid_argument("the folder " + folder.string() + " of a virtual host mapping does not exist");
    }
    root_ = std::move(canonical);
}

std::optional<std::string> VirtualHostFolder::PercentDecode(std::string_view text) {
    std::string decoded;
    decoded.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '%') {
            // An escape needs two more characters: "%41" gives 'A', while "%4" is refused.
            if (i + 2 >= text.size()) return std::nullopt;
            int high = Architecture::Basic::AsciiText::HexDigitValue(text[i + 1]);
            int low = Architecture::Basic::AsciiText::HexDigitValue(text[i + 2]);
            if (high < 0 || low < 0) return std::nullopt;
            c = static_cast<char>(high * 16 + low);
            i += 2;
        }
        if (c == '\0') return std::nullopt;
        decoded.push_back(c);
    }
    return decoded;
}

std::optional<std::filesystem::path> VirtualHostFolder::Resolve(std::string_view requestPath) const {
    requestPath = requestPath.substr(0, requestPath.find_first_of("?#"));
    if (requestPath.empty() || requestPath.front() != '/') return std::nullopt;
    // Decoded once and before the split, so "%2e%2e" is caught as ".." below, while "%252e" stays
    // the literal text "%2e".
    auto decoded = PercentDecode(requestPath.substr(1));
    // An encoded slash right after the root would make the rest an absolute path.
    if (!decoded || (!decoded->empty() && decoded->front() == '/')) return std::nullopt;

    std::filesystem::path candidate = root_;
    bool named = false;
    std::string_view rest(*decoded);
    while (!rest.empty()) {
        auto slash = rest.find('/');
        auto segment = rest.substr(0, slash);
        rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
        if (segment.empty() || segment == ".") continue;
        if (segment == "..") return std::nullopt;
        candidate /= std::filesystem::path(std::string(segment));
        named = true;
    }
    // Paths such as "/" or "/./" name nothing, and no index file stands in for them.
    if (!named) return std::nullopt;

    std::error_code error;
    // Needs the file to exist and follows symbolic links, so the check below sees the real target.
    auto resolved = std::filesystem::canonical(candidate, error);
    if (error || !isInside(root_, resolved) || !std::filesystem::is_regular_file(resolved, error)) return std::nullopt;
    return resolved;
}

VirtualHostFolder::Response VirtualHostFolder::Serve(std::string_view requestPath, bool withBody) const {
    Response response;
    auto file = Resolve(requestPath);
    std::ifstream input;
    if (file) input.open(*file, std::ios::binary);
    // A file that cannot be opened keeps the default 404, for a HEAD as well as a GET.
    if (!file || !input) {
        if (withBody) response.Body = "Not found";
        return response;
    }
    response.StatusCode = 200;
    response.ReasonPhrase = "OK";
    response.ContentType = MimeTypes::ForFile(*file);
    if (withBody) response.Body.assign(std::istreambuf_iterator<char>(input), std::istreambuf_iterator<char>());
    return response;
}

}  // namespace Dravin::Platform::Browser
