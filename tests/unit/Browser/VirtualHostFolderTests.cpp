/*
 * Checks that a folder served under a virtual host gives out its own files and nothing beside
 * them. The fixture builds a mapped folder with neighbours and links around it; Resolve turns a
 * request path into a file or refuses it, and Serve answers with status, type and body on the same
 * terms. The constructor accepts just an existing folder, and MimeTypes picks the content type
 * from the file's extension.
 */
#include "Platform/Browser/MimeTypes.h"
#include "Platform/Browser/VirtualHostFolder.h"
#include "fixtures/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>

using Dravin::Platform::Browser::MimeTypes;
using Dravin::Platform::Browser::VirtualHostFolder;
using Dravin::Testing::TempFolder;
namespace fs = std::filesystem;

namespace {

// <base>/web is mapped; <base>/secret.txt and <base>/outside/ lie beside it.
class VirtualHostFolderTest : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(base_ / "web" / "sub");
        fs::create_directories(base_ / "outside");
        TempFolder::Write(base_ / "web" / "index.html", "<p>index</p>");
        TempFolder::Write(base_ / "web" / "sub" / "app.js", "app();");
        TempFolder::Write(base_ / "web" / "a b.css", "b{}");
        TempFolder::Write(base_ / "secret.txt", "secret");
        TempFolder::Write(base_ / "outside" / "secret.txt", "secret");
        // Links are judged by where they end: the two that leave the folder must be refused, while
        // link-in.html stays inside and is served.
        fs::create_symlink(base_ / "secret.txt", base_ / "web" / "link-out.txt");
        fs::create_symlink(base_ / "web" / "index.html", base_ / "web" / "link-in.html");
        fs::create_directory_symlink(base_ / "outside", base_ / "web" / "linked-dir");
    }

    // Resolve returns paths with links resolved, so the expected ones must start from the
    // canonical folder too; otherwise a temporary folder that is itself reached through a link
    // would fail the comparison.
    fs::path web() const { return fs::canonical(base_ / "web"); }

    TempFolder folder_;
    // Initialised from folder_, so it must stay declared after it.
    const fs::path base_ = folder_.Path();
};

TEST_F(VirtualHostFolderTest, ServesOnlyFilesInsideTheFolder) {
    VirtualHostFolder folder(base_ / "web");
    struct Case {
        const char* path;
        std::optional<const char*> file;  // relative to the folder; absent: refused
    };
    // Query and fragment are cut and "." and empty segments dropped, so "/./sub//app.js?v=3#top"
    // gives sub/app.js. Percent codes are decoded before the segments are judged, hence "%2F"
    // separates like a slash. A ".." is refused even where it would stay inside, as in
    // "/sub/../index.html". A decoded NUL, a bad code such as "%zz" and a cut one such as "%2" are
    // refused as well.
    const Case cases[] = {
        {"/index.html", "index.html"},
        {"/sub/app.js", "sub/app.js"},
        {"/./sub//app.js?v=3#top", "sub/app.js"},
        {"/%73ub/app%2Ejs", "sub/app.js"},
        {"/sub%2Fapp.js", "sub/app.js"},
        {"/a%20b.css", "a b.css"},
        {"/link-in.html", "index.html"},
        // Climbing out, plainly or encoded.
        {"/../secret.txt", std::nullopt},
        {"/sub/../index.html", std::nullopt},
        {"/%2e%2e/secret.txt", std::nullopt},
        {"/%2E%2E/secret.txt", std::nullopt},
        {"/sub/%2e%2e/%2e%2e/secret.txt", std::nullopt},
        {"/sub%2F..%2F..%2Fsecret.txt", std::nullopt},
        // Absolute paths.
        {"//etc/passwd", std::nullopt},
        {"/%2Fetc%2Fpasswd", std::nullopt},
        {"etc/passwd", std::nullopt},
        // Links that lead out of the folder.
        {"/link-out.txt", std::nullopt},
        {"/linked-dir/secret.txt", std::nullopt},
        // Not a file, or not a valid path.
        {"/", std::nullopt},
        {"/sub", std::nullopt},
        {"/missing.html", std::nullopt},
        {"/index.html%00.js", std::nullopt},
        {"/bad%zz.html", std::nullopt},
        {"/cut%2", std::nullopt},
    };
    for (const auto& c : cases) {
        auto resolved = folder.Resolve(c.path);
        if (c.file) {
            EXPECT_EQ(resolved, std::optional<fs::path>(web() / *c.file)) << c.path;
        } else {
            EXPECT_EQ(resolved, std::nullopt) << c.path;
        }
    }
}

TEST_F(VirtualHostFolderTest, RefusedPathsAnswerNotFoundAndFilesTheirTypeAndContent) {
    VirtualHostFolder folder(base_ / "web");
    auto served = folder.Serve("/sub/app.js", true);
    EXPECT_EQ(served.StatusCode, 200);
    EXPECT_EQ(served.ContentType, "text/javascript; charset=utf-8");
    EXPECT_EQ(served.Body, "app();");

    // With false the status is that of the full answer but the body stays empty.
    auto head = folder.Serve("/index.html", false);
    EXPECT_EQ(head.StatusCode, 200);
    EXPECT_EQ(head.Body, "");

    auto refused = folder.Serve("/%2e%2e/secret.txt", true);
    EXPECT_EQ(refused.StatusCode, 404);
    // The word is both the file's content and part of its name, so an answer that echoes the path
    // would fail too.
    EXPECT_EQ(refused.Body.find("secret"), std::string::npos);
}

TEST_F(VirtualHostFolderTest, AMissingFolderCannotBeMapped) {
    EXPECT_THROW(VirtualHostFolder(base_ / "nothing-here"), std::invalid_argument);
    // This path exists but is a file, not a folder.
    EXPECT_THROW(VirtualHostFolder(base_ / "secret.txt"), std::invalid_argument);
}

TEST(MimeTypes, ByExtensionIgnoringCase) {
    EXPECT_EQ(MimeTypes::ForFile("index.HTML"), "text/html; charset=utf-8");
    EXPECT_EQ(MimeTypes::ForFile("app.mjs"), "text/javascript; charset=utf-8");
    EXPECT_EQ(MimeTypes::ForFile("logo.svg"), "image/svg+xml");
    EXPECT_EQ(MimeTypes::ForFile("font.woff2"), "font/woff2");
    // An unknown extension and a missing one share the same general type.
    EXPECT_EQ(MimeTypes::ForFile("data.bin"), "application/octet-stream");
    EXPECT_EQ(MimeTypes::ForFile("README"), "application/octet-stream");
}

}  // namespace
