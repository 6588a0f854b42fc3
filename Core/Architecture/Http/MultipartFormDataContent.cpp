/*
 * Checks form parts as they are added and later turns them into the string pieces of a request
 * body. ContentType and TakeBody use the one boundary drawn at construction, so header and body
 * agree.
 */
#include "Core/Architecture/Http/MultipartFormDataContent.h"

#include "Core/Architecture/Basic/Exceptions.h"
#include "Core/Architecture/Basic/Guid.h"

#include <string_view>

namespace Dravin::Architecture::Http {

namespace {

void checkPartHeaderText(std::string_view what, std::string_view text) {
    // The length 4 is given because a set built from the bare literal would end before its NUL.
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

std::vector<std::string> MultipartFormDataContent::TakeBody() {
    std::vector<std::string> pieces;
    // Two pieces per part plus the closing line: 2 parts give 5.
    pieces.reserve(parts_.size() * 2 + 1);
    std::string between;
    for (auto& part : parts_) {
        between += "--" + boundary_ + "\r\n";
        between += "Content-Disposition: form-data; name=\"" + part.Name + "\"";
        if (!part.FileName.empty()) between += "; filename=\"" + part.FileName + "\"";
        between += "\r\n";
        if (!part.ContentType.empty()) between += "Content-Type: " + part.ContentType + "\r\n";
        between += "\r\n";
        pieces.push_back(std::move(between));
        pieces.push_back(std::move(part.Content));
        // Gives the moved-from string a known value again. This line break ends the content just
        // pushed, and with no parts the closing line starts without one.
        between = "\r\n";
    }
    pieces.push_back(between + "--" + boundary_ + "--\r\n");
    parts_.clear();
    return pieces;
}

}  // namespace Dravin::Architecture::Http
