#include "Core/Architecture/Http/MultipartFormDataContent.h"

#include "Core/Architecture/Basic/Exceptions.h"
#include "Core/Architecture/Basic/Guid.h"

#include <string_view>

namespace Dravin::Architecture::Http {

namespace {

void checkPartHeaderText(std::string_view what, std::string_view text) {
    if (text.find_first_of(std::string_view("\"\r\n\0", 4)) != std::string_view::npos) {
        throw Basic::ArgumentException("The " + std::string(what) +
                                       " of a form part holds a quote, a line break or NUL");
    }
}

}  // namespace

MultipartFormDataContent::MultipartFormDataContent() : boundary_(Basic::Guid::NewGuid()) {}

void MultipartFormDataContent::Add(Part part) {
    checkPartHeaderText("name", part.Name);
    checkPartHeaderText("file name", part.FileName);
    checkPartHeaderText("content type", part.ContentType);
    parts_.push_back(std::move(part));
}

std::string MultipartFormDataContent::ContentType() const { return "multipart/form-data; boundary=" + boundary_; }

std::string MultipartFormDataContent::Render() const {
    std::string body;
    std::size_t contentSize = 0;
    for (const auto& part : parts_) contentSize += part.Content.size();
    // A log file part can be megabytes: one allocation for the whole body.
    body.reserve(contentSize + (parts_.size() + 1) * (boundary_.size() + 160));
    for (const auto& part : parts_) {
        body += "--" + boundary_ + "\r\n";
        body += "Content-Disposition: form-data; name=\"" + part.Name + "\"";
        if (!part.FileName.empty()) body += "; filename=\"" + part.FileName + "\"";
        body += "\r\n";
        if (!part.ContentType.empty()) body += "Content-Type: " + part.ContentType + "\r\n";
        body += "\r\n";
        body += part.Content;
        body += "\r\n";
    }
    body += "--" + boundary_ + "--\r\n";
    return body;
}

}  // namespace Dravin::Architecture::Http
