/*
 * Maps a file's extension to a Content-Type through a fixed table, looking only at the path and
 * never opening the file.
 */
#include "Platform/Browser/MimeTypes.h"

#include "Core/Architecture/Basic/AsciiText.h"

#include <string_view>
#include <unordered_map>

namespace Dravin::Platform::Browser {

std::string MimeTypes::ForFile(const std::filesystem::path& file) {
    // Built once, on the first call, and only read afterwards. Keys are views of string literals,
    // so they stay valid; a new key needs its leading dot and lower case, or the lookup below
    // misses it.
    static const std::unordered_map<std::string_view, std::string_view> byExtension{
        {".html", "text/html; charset=utf-8"},
        {".htm", "text/html; charset=utf-8"},
        {".js", "text/javascript; charset=utf-8"},
        {".mjs", "text/javascript; charset=utf-8"},
        {".css", "text/css; charset=utf-8"},
        {".json", "application/json; charset=utf-8"},
        {".map", "application/json; charset=utf-8"},
        {".txt", "text/plain; charset=utf-8"},
        {".xml", "application/xml; charset=utf-8"},
        {".svg", "image/svg+xml"},
        {".png", "image/png"},
        {".jpg", "image/jpeg"},
        {".jpeg", "image/jpeg"},
        {".gif", "image/gif"},
        {".webp", "image/webp"},
        {".avif", "image/avif"},
        {".ico", "image/x-icon"},
        {".bmp", "image/bmp"},
        {".woff", "font/woff"},
        {".woff2", "font/woff2"},
        {".ttf", "font/ttf"},
        {".otf", "font/otf"},
        {".wasm", "application/wasm"},
        {".mp3", "audio/mpeg"},
        {".wav", "audio/wav"},
        {".ogg", "audio/ogg"},
        {".mp4", "video/mp4"},
        {".webm", "video/webm"},
        {".pdf", "application/pdf"},
    };
    // Only the last extension counts: "app.min.JS" gives ".js", while a file named just ".html"
    // has none and gives an empty string.
    const std::string extension = Architecture::Basic::AsciiText::ToLower(file.extension().string());
    auto found = byExtension.find(extension);
    // An unlisted or missing extension falls back to plain binary data.
    return std::string(found != byExtension.end() ? found->second : std::string_view("application/octet-stream"));
}

}  // namespace Dravin::Platform::Browser
