#include "Core/Architecture/Basic/Exceptions.h"
#include "Core/Architecture/Http/HttpAddress.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using Dravin::Architecture::Basic::ArgumentException;
using Dravin::Architecture::Http::HttpAddress;

namespace {

TEST(HttpAddress, TellsTheSchemeAndWhetherTheHostIsTheLoopbackOneAsLibcurlReadsIt) {
    struct Case {
        std::string address;
        std::string scheme;
        std::string host;
        bool loopback;
    };
    const std::vector<Case> cases{
        {"https://logs.example", "https", "logs.example", false},
        {"HTTP://LocalHost:8080/x", "http", "LocalHost", true},
        {"http://127.0.0.1:80", "http", "127.0.0.1", true},
        {"http://127.255.0.9/", "http", "127.255.0.9", true},
        // libcurl writes other IPv4 forms out in full before it connects.
        {"http://127.1/", "http", "127.0.0.1", true},
        {"http://2130706433/", "http", "127.0.0.1", true},
        {"http://0x7f.1/", "http", "127.0.0.1", true},
        {"http://[::1]:8080/", "http", "[::1]", true},
        {"http://[0:0:0:0:0:0:0:1]/", "http", "[::1]", true},
        {"http://128.0.0.1/", "http", "128.0.0.1", false},
        {"http://10.0.0.1/", "http", "10.0.0.1", false},
        {"http://[::ffff:127.0.0.1]/", "http", "[::ffff:127.0.0.1]", false},
        {"http://[::2]/", "http", "[::2]", false},
        {"http://localhost./", "http", "localhost.", false},
        {"http://localhost.example/", "http", "localhost.example", false},
        {"http://127.0.0.1.example/", "http", "127.0.0.1.example", false},
        {"http://user:secret@localhost.example/", "http", "localhost.example", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.address);
        const auto address = HttpAddress::Parse(c.address);
        EXPECT_EQ(address.Scheme(), c.scheme);
        EXPECT_EQ(address.IsHttps(), c.scheme == "https");
        EXPECT_EQ(address.Host(), c.host);
        EXPECT_EQ(address.IsLoopback(), c.loopback);
    }
}

TEST(HttpAddress, RefusesWhatIsNoHttpOrHttpsAddress) {
    struct Case {
        std::string address;
        std::string text;
    };
    const std::vector<Case> cases{
        {"logs.example", "The address cannot be read: Bad scheme"},
        {"https://", "The address cannot be read: No host part in the URL"},
        {"ftp://127.0.0.1/", "The address is neither http nor https but ftp"},
        {"file:///etc/passwd", "The address is neither http nor https but file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.address);
        try {
            (void)HttpAddress::Parse(c.address);
            ADD_FAILURE() << "taken";
        } catch (const ArgumentException& refused) {
            EXPECT_EQ(std::string(refused.what()), c.text);
        }
    }
}

}  // namespace
