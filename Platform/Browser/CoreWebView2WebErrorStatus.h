/*
 * Error kinds for a completed navigation; its arguments start at Unknown.
 */
#pragma once

namespace Dravin::Platform::Browser {

enum class CoreWebView2WebErrorStatus {
    Unknown,
    OperationCanceled,
    ConnectionAborted,
};

}  // namespace Dravin::Platform::Browser
