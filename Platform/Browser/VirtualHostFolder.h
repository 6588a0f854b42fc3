#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace Dravin::Platform::Browser {

// The files behind a virtual host name. Only regular files inside the folder are served:
// the request path is percent-decoded, "." segments are dropped, and a path with a ".."
// segment, an encoded absolute path, a NUL or a bad escape, or one that leads (through a
// symbolic link) out of the folder, is refused like a missing file.
class VirtualHostFolder {
public:
    struct Response {
        int StatusCode = 404;
        std::string ReasonPhrase = "Not Found";
        std::string ContentType = "text/plain; charset=utf-8";
        std::string Body;
    };

    // Throws std::invalid_argument when `folder` is not an existing folder.
    explicit VirtualHostFolder(const std::filesystem::path& folder);

    // The file that a request's path names ("/css/app.css", a query or fragment allowed
    // after it), or absent when it is refused or missing.
    std::optional<std::filesystem::path> Resolve(std::string_view requestPath) const;

    // The answer to a GET (with the file's content) or a HEAD (without).
    Response Serve(std::string_view requestPath, bool withBody) const;

    const std::filesystem::path& Folder() const { return root_; }

    // Decodes %XX escapes; absent for a malformed escape or an encoded NUL.
    static std::optional<std::string> PercentDecode(std::string_view text);

private:
    std::filesystem::path root_;
};

}  // namespace Dravin::Platform::Browser
