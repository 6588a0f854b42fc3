#pragma once

#include "Core/Architecture/Basic/JsonField.h"
#include "Core/Architecture/Basic/JsonMapper.h"

#include <array>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>

namespace Dravin::Models {

// Values of the system that are configuration, not code: read once from
// "SystemConfiguration.json" beside the program, each overridable by an environment
// variable named after its key ("StoreWebAddress" -> DRAVIN_STORE_WEB_ADDRESS). A value
// neither gives keeps its built-in default. Values are never logged, only where they
// came from, so a secret kept here stays out of the log files.
struct SystemConfiguration {
    static constexpr std::string_view FileName = "SystemConfiguration.json";

    // The store's web address, without a trailing "/"; the store page of the product is
    // this + "/detail/" + the product id.
    std::string StoreWebAddress = "https://store.velmora.example";
    // The page shown instead of the local one in developer mode.
    std::string RemoteWebUiAddress = "https://dravin.velmora.example/";
    // The made-up host name the local page is served under.
    std::string VirtualHostName = "dravin.localhost";
    // Where the fixed-version browser runtime archive (a ZIP with one top-level folder) is
    // downloaded from, and its SHA-256 in hexadecimal. Without a digest the archive is
    // never downloaded: what it holds is run as the browser.
    std::string FixedRuntimeDownloadAddress =
        "https://dravin.velmora.example/runtime/Microsoft.WebView2.FixedVersionRuntime.137.0.3296.93.x64.zip";
    std::string FixedRuntimeSha256;
    // The runtime's public download page, opened in the user's browser.
    std::string RuntimeDownloadPage = "https://www.chromium.org/getting-involved/download-chromium/";
    // The text cipher's key (32 bytes) and IV (16 bytes) in hexadecimal. Every
    // installation must hold the same two, or it cannot read the others' shared texts.
    std::string TextCipherKey = "cbaad55631db2ddb8bc64a072b6ce49b4bc586ad98a10b4a2fc9b6d5ebe8f609";
    std::string TextCipherIv = "cd9530cf2dbe936bc8794d7dc85e213c";
    // The support backend the log upload posts to (an HTTPS origin) and the bearer token it
    // sends, the same for every installation. Without a token every upload is refused.
    std::string LogUploadEndpoint = "https://logs.velmora.example";
    std::string LogUploadToken;

    // The keys whose values are secrets: their variables reach no program that this one
    // starts.
    static constexpr std::array<std::string_view, 3> SecretKeys{"TextCipherKey", "TextCipherIv", "LogUploadToken"};

    static constexpr auto JsonFields() {
        using Architecture::Basic::JsonField;
        return std::tuple{JsonField("StoreWebAddress", &SystemConfiguration::StoreWebAddress),
                          JsonField("RemoteWebUiAddress", &SystemConfiguration::RemoteWebUiAddress),
                          JsonField("VirtualHostName", &SystemConfiguration::VirtualHostName),
                          JsonField("FixedRuntimeDownloadAddress", &SystemConfiguration::FixedRuntimeDownloadAddress),
                          JsonField("FixedRuntimeSha256", &SystemConfiguration::FixedRuntimeSha256),
                          JsonField("RuntimeDownloadPage", &SystemConfiguration::RuntimeDownloadPage),
                          JsonField("TextCipherKey", &SystemConfiguration::TextCipherKey),
                          JsonField("TextCipherIv", &SystemConfiguration::TextCipherIv),
                          JsonField("LogUploadEndpoint", &SystemConfiguration::LogUploadEndpoint),
                          JsonField("LogUploadToken", &SystemConfiguration::LogUploadToken)};
    }

    using VariableSource = std::function<std::optional<std::string>(const std::string& name)>;

    // The process's configuration: the file beside the program and this process's
    // environment, read at the first call.
    static const SystemConfiguration& Current();

    // A missing file leaves the defaults (with a warning); a file that cannot be read or
    // parsed too (with an error line that holds none of the file's text).
    static SystemConfiguration Load(const std::filesystem::path& file, const VariableSource& variables);

    // Gives the text cipher its key and IV; values that are not hexadecimal of the right
    // length are refused with an error line that names the key, never its value, and the
    // cipher then stays without a key.
    void ConfigureTextCipher() const;

    // Gives the log uploaders made from now on their endpoint and token.
    void ConfigureLogUpload() const;

    // DRAVIN_ and the key in upper case, words split by "_".
    static std::string VariableName(std::string_view key);
};

}  // namespace Dravin::Models
