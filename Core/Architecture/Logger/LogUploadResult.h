#pragma once

#include "Core/Architecture/Basic/JsonField.h"
#include "Core/Architecture/Basic/JsonMapper.h"

#include <optional>
#include <string>
#include <tuple>

namespace Dravin::Architecture::Logger {

// The support backend's answer to a log upload. Read from its JSON by key regardless of
// letter case ("uploadId" fills UploadId); other keys are ignored and any of the three
// may be missing or null.
struct LogUploadResult {
    // Where the uploaded log can be fetched.
    std::optional<std::string> DownloadUrl;
    // When that address stops working, as the backend writes it.
    std::optional<std::string> ExpiresAt;
    // The upload id as the backend confirms it.
    std::optional<std::string> UploadId;

    static constexpr auto JsonFields() {
        using Basic::JsonField;
        return std::tuple{JsonField("DownloadUrl", &LogUploadResult::DownloadUrl),
                          JsonField("ExpiresAt", &LogUploadResult::ExpiresAt),
                          JsonField("UploadId", &LogUploadResult::UploadId)};
    }
};

}  // namespace Dravin::Architecture::Logger
