#pragma once

#include <string>
#include <utility>

namespace Dravin::Platform::Browser {

class CoreWebView2WebMessageReceivedEventArgs {
public:
    CoreWebView2WebMessageReceivedEventArgs(std::string webMessageAsJson, std::string source)
        : webMessageAsJson_(std::move(webMessageAsJson)), source_(std::move(source)) {}

    // The message as JSON text, exactly as the page's postMessage serialised it.
    const std::string& WebMessageAsJson() const { return webMessageAsJson_; }

    // The origin of the document that posted it ("http://app.dravin.localhost"); "null"
    // for a document with an opaque origin (a sandboxed frame, a data: address). Any
    // frame of the page may post, so check it before trusting the message.
    const std::string& Source() const { return source_; }

private:
    std::string webMessageAsJson_;
    std::string source_;
};

}  // namespace Dravin::Platform::Browser
