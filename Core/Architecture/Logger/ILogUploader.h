#pragma once

#include "Core/Architecture/Async/Task.h"
#include "Core/Architecture/Logger/LogUploadResult.h"

namespace Dravin::Architecture::Logger {

// Sends the newest log file to the support backend; one object per upload.
class ILogUploader {
public:
    virtual ~ILogUploader() = default;

    // The backend's answer, or a failure whose type and text say what went wrong (see
    // LogUploader).
    virtual Async::Task<LogUploadResult> HandleLogUploadAsync() = 0;

    // Throws what HandleLogUploadAsync would fail with before reading anything when the
    // upload cannot be sent as configured (see LogUploader); returns when it can.
    virtual void EnsureSendable() const = 0;

    // Releases the HTTP client; an upload still under way is cancelled.
    virtual void Dispose() = 0;
};

}  // namespace Dravin::Architecture::Logger
