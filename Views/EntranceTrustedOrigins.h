#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace Dravin::Views {

// The origins whose documents may use the page bridge and stay in the browser: the
// local page's virtual host always, and the remote web UI only while developer mode is
// on and only when its address is https. Any frame of any site can post a message, and
// a link can load any site, so everything else is kept out.
class EntranceTrustedOrigins {
public:
    EntranceTrustedOrigins(std::string_view virtualHostName, std::string_view remoteWebUiAddress);

    // "http://<virtual host>".
    const std::string& LocalOrigin() const { return local_; }
    // The remote web UI's origin; absent when its address is not an https address.
    const std::optional<std::string>& RemoteOrigin() const { return remote_; }

    // Whether a document of `origin` (as the browser names it: "scheme://host[:port]")
    // may post to the bridge.
    bool Accepts(std::string_view origin, bool developerMode) const;
    // Whether a top-level navigation to `uri` may load in the browser.
    bool MayShow(std::string_view uri, bool developerMode) const;

    // The origin of an http or https address, in the browser's form: scheme and host in
    // lower case, the scheme's default port left out. Absent for any other scheme, for an
    // address with user information, and for one whose authority holds a backslash or
    // a blank, which browsers read differently from what the text seems to say.
    static std::optional<std::string> OriginOf(std::string_view uri);

private:
    std::string local_;
    std::optional<std::string> remote_;
};

}  // namespace Dravin::Views
