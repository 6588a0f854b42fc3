/*
 * Checks which texts count as absolute URIs and what is read from them: the kept text, the scheme,
 * the host and whether it is a web link.
 */
#include "Core/Architecture/Basic/Exceptions.h"
#include "Platform/Storage/Uri.h"

#include <gtest/gtest.h>

namespace Dravin::Platform::Storage {
namespace {

// Outer blanks go, but the text is otherwise kept as typed. The scheme is lowered while the host
// keeps its case; user, password and port are left out of the host, and the brackets of an IPv6
// address stay. Mail and file URIs have an empty host.
TEST(Uri, AbsoluteUrisKeepTheirTextAndNameTheirSchemeAndHost) {
    struct Case {
        const char* text;
        const char* kept;
        const char* scheme;
        const char* host;
        bool web;
    };
    for (const Case& c : {
             Case{"https://example.com/a?b=1#c", "https://example.com/a?b=1#c", "https", "example.com", true},
             Case{"  HTTP://Example.com:8080  ", "HTTP://Example.com:8080", "http", "Example.com", true},
             Case{"https://user:pw@host.example/x", "https://user:pw@host.example/x", "https", "host.example", true},
             Case{"http://[::1]:80/", "http://[::1]:80/", "http", "[::1]", true},
             Case{"ms-windows-store://pdp/?productid=9NDRAVIN2000", "ms-windows-store://pdp/?productid=9NDRAVIN2000",
                  "ms-windows-store", "pdp", false},
             Case{"mailto:someone@example.com", "mailto:someone@example.com", "mailto", "", false},
             Case{"file:///etc/passwd", "file:///etc/passwd", "file", "", false},
         }) {
        SCOPED_TRACE(c.text);
        const Uri uri(c.text);
        EXPECT_EQ(uri.ToString(), c.kept);
        EXPECT_EQ(uri.SchemeName(), c.scheme);
        EXPECT_EQ(uri.Host(), c.host);
        EXPECT_EQ(uri.IsWebLink(), c.web);
    }
}

TEST(Uri, TextThatIsNoAbsoluteUriIsRefused) {
    for (const char* text : {"", "   ", "relative/path", "/etc/passwd", "://x", "1http://x", "ht tp://x", "http://",
                             "https:///path", "http:example.com", "http://a b", "http://a\nb", "http://a\x7f"}) {
        SCOPED_TRACE(text);
        EXPECT_THROW(Uri{text}, Architecture::Basic::FormatException);
    }
}

}  // namespace
}  // namespace Dravin::Platform::Storage
