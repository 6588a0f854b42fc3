/*
 * Checks how SystemConfiguration puts its values together: built-in ones first, then the JSON
 * file, then the environment. Load takes the environment as a lookup function, so the tests pass a
 * map and leave the real variables alone. The log is captured throughout, because the tests check
 * both what is reported and that configured values stay out of it. The Configure methods act on
 * state outside the object, which the cipher and upload tests then observe through Cryptography
 * and LogUploader.
 */
#include "Core/Architecture/Basic/Cryptography.h"
#include "Core/Architecture/Basic/Exceptions.h"
#include "Core/Architecture/Logger/Log.h"
#include "Core/Environment/LogUploader.h"
#include "Core/Models/SystemConfiguration.h"
#include "fixtures/CapturedLog.h"
#include "fixtures/TempFolder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>

namespace Dravin::Models {
namespace {

using Architecture::Logger::LogEventLevel;
using Testing::CapturedLog;
using ::testing::HasSubstr;
using ::testing::Not;
using Testing::TempFolder;

class SystemConfigurationTest : public ::testing::Test {
protected:
    // The captured log is created uninstalled and installed here, once all members exist. The
    // destructor's body closes the log while log_ is still alive.
    SystemConfigurationTest() { log_.Install(); }
    ~SystemConfigurationTest() override { Architecture::Logger::Log::CloseAndFlush(); }

    SystemConfiguration Load(const std::string* content, std::map<std::string, std::string> variables = {}) {
        // A null pointer writes no file, so Load meets a missing one; an empty string would
        // instead give it an empty file.
        if (content) TempFolder::Write(file_, *content);
        return SystemConfiguration::Load(file_, [variables](const std::string& name) -> std::optional<std::string> {
            auto found = variables.find(name);
            // Tells an unset variable (nullopt) from one set to empty text; what empty means is
            // left to Load.
            return found == variables.end() ? std::nullopt : std::optional<std::string>(found->second);
        });
    }

    std::string Lines() const { return log_.Lines(); }

    TempFolder folder_;
    std::filesystem::path file_ = folder_.Path() / std::string(SystemConfiguration::FileName);
    CapturedLog log_{CapturedLog::Options{.Logger = {.MinimumLevel = Architecture::Logger::LogEventLevel::Debug},
                                          .InstallNow = false}};
};

TEST_F(SystemConfigurationTest, VariablesAreNamedAfterTheKeys) {
    EXPECT_EQ(SystemConfiguration::VariableName("StoreWebAddress"), "DRAVIN_STORE_WEB_ADDRESS");
    // A capital after a small letter or digit starts a new word, so "WebUi" becomes WEB_UI.
    EXPECT_EQ(SystemConfiguration::VariableName("RemoteWebUiAddress"), "DRAVIN_REMOTE_WEB_UI_ADDRESS");
    EXPECT_EQ(SystemConfiguration::VariableName("VirtualHostName"), "DRAVIN_VIRTUAL_HOST_NAME");
    // Digits stay with the letters before them: AES256, not AES_256.
    EXPECT_EQ(SystemConfiguration::VariableName("Aes256Key"), "DRAVIN_AES256_KEY");
}

TEST_F(SystemConfigurationTest, AMissingFileLeavesTheBuiltInValues) {
    const auto configuration = Load(nullptr);
    const SystemConfiguration defaults;
    EXPECT_EQ(configuration.StoreWebAddress, defaults.StoreWebAddress);
    EXPECT_EQ(configuration.RemoteWebUiAddress, defaults.RemoteWebUiAddress);
    EXPECT_EQ(configuration.VirtualHostName, defaults.VirtualHostName);
    const auto events = log_.Events();
    // Exactly one event, and a warning rather than an error, since running without the file is
    // allowed.
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].Level, LogEventLevel::Warning);
    EXPECT_THAT(events[0].Message, HasSubstr("is missing"));
}

TEST_F(SystemConfigurationTest, TheFileAndThenTheEnvironmentOverrideEachValue) {
    // The first key is all lower case and must still set VirtualHostName, so keys are matched
    // without regard to case.
    const std::string content = R"({"virtualhostname": "files.localhost", "StoreWebAddress": "https://store.file"})";
    const auto configuration =
        Load(&content, {{"DRAVIN_STORE_WEB_ADDRESS", "https://store.env"}, {"DRAVIN_REMOTE_WEB_UI_ADDRESS", ""}});
    EXPECT_EQ(configuration.VirtualHostName, "files.localhost");
    // Set in both places, so this shows that the environment wins over the file.
    EXPECT_EQ(configuration.StoreWebAddress, "https://store.env");
    EXPECT_EQ(configuration.RemoteWebUiAddress, SystemConfiguration().RemoteWebUiAddress) << "empty counts as unset";
    EXPECT_THAT(Lines(), HasSubstr("StoreWebAddress is taken from the environment (DRAVIN_STORE_WEB_ADDRESS)"));
    // The log may name the key and the variable, but neither the value used nor the one it
    // replaced.
    EXPECT_THAT(Lines(), Not(HasSubstr("store.env")));
    EXPECT_THAT(Lines(), Not(HasSubstr("store.file")));
}

TEST_F(SystemConfigurationTest, AnUnusableFileIsReportedWithoutItsText) {
    // Two kinds of unusable file: the first two texts are not valid JSON (one cut short, one with
    // an unquoted value), the last two are valid but hold an array where a string or an object
    // belongs.
    for (const std::string content : {R"({"StoreWebAddress": "s3cr3t-value)", R"({"StoreWebAddress": s3cr3t-value})",
                                      R"({"StoreWebAddress": ["s3cr3t-value"]})", R"(["s3cr3t-value"])"}) {
        SCOPED_TRACE(content);
        const auto configuration = Load(&content);
        EXPECT_EQ(configuration.StoreWebAddress, SystemConfiguration().StoreWebAddress);
        const auto events = log_.Events();
        ASSERT_FALSE(events.empty());
        // The captured log keeps growing over the rounds, so the last event is the one from this
        // Load.
        EXPECT_EQ(events.back().Level, LogEventLevel::Error);
        EXPECT_THAT(events.back().Message, HasSubstr("built-in values are used"));
        EXPECT_THAT(Lines(), Not(HasSubstr("s3cr3t")));
    }
}

TEST_F(SystemConfigurationTest, TheShippedFileHoldsTheBuiltInCipherValues) {
    // Reads the real configuration file from the source tree; Load then works on a copy in the
    // temporary folder.
    const std::string shipped = TempFolder::ReadAll(std::filesystem::path(DRAVIN_SOURCE_DIR) / "Config" /
                                                    std::string(SystemConfiguration::FileName));
    const auto configuration = Load(&shipped);
    // Another pair would leave this installation unable to read the others' shared texts.
    EXPECT_EQ(configuration.TextCipherKey, SystemConfiguration().TextCipherKey);
    EXPECT_EQ(configuration.TextCipherIv, SystemConfiguration().TextCipherIv);
}

TEST_F(SystemConfigurationTest, MalformedCipherValuesAreRefusedWithoutShowingThem) {
    SystemConfiguration configuration;
    // 6 + 58 = 64 characters, so the length is right and the key is refused for its content: "r"
    // and "t" are not hexadecimal digits.
    configuration.TextCipherKey = "5ecret" + std::string(58, '0');
    configuration.ConfigureTextCipher();
    EXPECT_THAT(Lines(), HasSubstr("TextCipherKey is not 64 hexadecimal digits"));
    EXPECT_THAT(Lines(), Not(HasSubstr("5ecret")));
    // A refused key must leave no usable cipher, so encrypting fails rather than going on with
    // some other key.
    EXPECT_THROW(Architecture::Basic::Cryptography::Encrypt("x"), Architecture::Basic::InvalidOperationException);

    // The cipher is shared by the whole process, so the built-in one is put back; the round trip
    // shows that it works again after a refusal.
    SystemConfiguration().ConfigureTextCipher();
    EXPECT_EQ(Architecture::Basic::Cryptography::Decrypt(Architecture::Basic::Cryptography::Encrypt("abc")), "abc");
}

TEST_F(SystemConfigurationTest, TheLogUploadTakesItsEndpointAndTokenWithoutShowingThem) {
    const std::string content = R"({"LogUploadEndpoint": "https://logs.file", "LogUploadToken": "t0ken-file"})";
    // The endpoint stands only in the file and the token in both places, so one Load covers both
    // sources.
    const auto configuration = Load(&content, {{"DRAVIN_LOG_UPLOAD_TOKEN", "t0ken-env"}});
    EXPECT_EQ(configuration.LogUploadEndpoint, "https://logs.file");
    EXPECT_EQ(configuration.LogUploadToken, "t0ken-env");
    EXPECT_THAT(Lines(), HasSubstr("LogUploadToken is taken from the environment (DRAVIN_LOG_UPLOAD_TOKEN)"));
    // Both token values begin with this text, so one check covers the file's and the
    // environment's.
    EXPECT_THAT(Lines(), Not(HasSubstr("t0ken")));

    // Without a token the application's uploader refuses before it reads or sends anything.
    SystemConfiguration().ConfigureLogUpload();
    Environment::LogUploader uploader;
    try {
        uploader.HandleLogUploadAsync().Get();
        // Reached only if nothing was thrown. It records a failure without throwing, so the catch
        // below cannot hide it, and an exception of another type still fails the test.
        ADD_FAILURE() << "the upload went ahead";
    } catch (const Architecture::Basic::InvalidOperationException& failure) {
        EXPECT_THAT(failure.what(), HasSubstr("no access token"));
    }
}

}  // namespace
}  // namespace Dravin::Models
