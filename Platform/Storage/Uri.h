#pragma once

#include <string>
#include <string_view>

namespace Dravin::Platform::Storage {

// An absolute URI as the launcher takes it: a scheme, ":" and the rest. The text is kept
// as given (blanks around it trimmed); it is checked, not normalised.
class Uri {
public:
    // Throws FormatException for text that is not an absolute URI: no scheme, a character
    // below U+0021 or U+007F inside, or an http or https URI without a host.
    explicit Uri(std::string_view text);

    // Lower case.
    const std::string& SchemeName() const { return scheme_; }
    // Empty for a URI without an authority.
    const std::string& Host() const { return host_; }
    const std::string& ToString() const { return text_; }

    bool IsWebLink() const { return scheme_ == "http" || scheme_ == "https"; }

private:
    std::string text_;
    std::string scheme_;
    std::string host_;
};

}  // namespace Dravin::Platform::Storage
