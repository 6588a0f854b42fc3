#include "Views/EntranceTrustedOrigins.h"

#include <gtest/gtest.h>

namespace Dravin::Views {
namespace {

TEST(EntranceTrustedOrigins, OriginsAreWrittenAsTheBrowserWritesThem) {
    struct Case {
        const char* uri;
        std::optional<std::string> origin;
    };
    const std::vector<Case> cases{
        {"http://dravin.localhost/index.html", "http://dravin.localhost"},
        {"HTTP://Dravin.LocalHost:80/", "http://dravin.localhost"},
        {"https://ui.example:443?q", "https://ui.example"},
        {"https://ui.example:8443/#x", "https://ui.example:8443"},
        {"http://[::1]:8080/a", "http://[::1]:8080"},
        {"http://[::1]/a", "http://[::1]"},
        {"https://ui.example:/", "https://ui.example"},
        {"http://a.example\\@dravin.localhost/", std::nullopt},
        {"http://user:pw@dravin.localhost/", std::nullopt},
        {"http://dravin.localhost:8o/", std::nullopt},
        {"http://dra vin.localhost/", std::nullopt},
        {"http:///path", std::nullopt},
        {"file:///etc/passwd", std::nullopt},
        {"about:blank", std::nullopt},
        {"dravin.localhost/index.html", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(EntranceTrustedOrigins::OriginOf(c.uri), c.origin) << c.uri;
}

TEST(EntranceTrustedOrigins, TheRemoteUiCountsOnlyOverHttps) {
    EXPECT_EQ(EntranceTrustedOrigins("dravin.localhost", "https://UI.example/app/").RemoteOrigin(),
              "https://ui.example");
    EXPECT_EQ(EntranceTrustedOrigins("dravin.localhost", "http://ui.example/").RemoteOrigin(), std::nullopt);
    EXPECT_EQ(EntranceTrustedOrigins("dravin.localhost", "not an address").RemoteOrigin(), std::nullopt);
    const EntranceTrustedOrigins origins("Dravin.localhost", "https://ui.example/");
    EXPECT_EQ(origins.LocalOrigin(), "http://dravin.localhost");
    EXPECT_TRUE(origins.MayShow("https://ui.example/deep/page", true));
    EXPECT_FALSE(origins.MayShow("https://ui.example/deep/page", false));
}

}  // namespace
}  // namespace Dravin::Views
