#pragma once

#include <string>
#include <vector>

namespace Dravin::Architecture::Http {

// A body of subtype "form-data" (RFC 7578): an ordered list of parts, rendered in that
// order between lines of a boundary that is a fresh random GUID.
class MultipartFormDataContent {
public:
    struct Part {
        // The form field's name.
        std::string Name;
        // Empty for a part that is not a file.
        std::string FileName;
        std::string ContentType;
        std::string Content;
    };

    MultipartFormDataContent();

    // Throws ArgumentException for a name, file name or content type that holds a quote,
    // a line break or NUL, which would break the part's headers.
    void Add(Part part);

    const std::vector<Part>& Parts() const noexcept { return parts_; }
    const std::string& Boundary() const noexcept { return boundary_; }

    // The request's Content-Type: "multipart/form-data; boundary=" and the boundary.
    std::string ContentType() const;

    // The body in the pieces it is sent in: each part as "--boundary", its
    // Content-Disposition and Content-Type headers and a blank line, then its content, then
    // a line break; last "--boundary--". Lines end with CR LF. The contents are moved into
    // the pieces, not copied (a log file part can be megabytes), so the form is left
    // without parts.
    std::vector<std::string> TakeBody();

private:
    std::string boundary_;
    std::vector<Part> parts_;
};

}  // namespace Dravin::Architecture::Http
