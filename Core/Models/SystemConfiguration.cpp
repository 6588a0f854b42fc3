/*
 * Builds the process's configuration in layers: built-in defaults, then the JSON file, then
 * environment variables, each later one winning. Current() runs Load once and keeps the result;
 * Load takes the file through readFile, then looks up one variable for each key that JsonFields()
 * lists. A file that cannot be used is logged and costs only its own layer. The two Configure
 * methods then hand values of the object to the text cipher and the log uploader.
 */
#include "Core/Models/SystemConfiguration.h"

#include "Core/Architecture/Basic/Cryptography.h"
#include "Core/Architecture/Logger/Log.h"
#include "Core/Environment/LogUploader.h"
#include "Platform/AppModel/InstalledFolder.h"
#include "Platform/ChildEnvironment.h"

#include <nlohmann/json.hpp>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <type_traits>

namespace Dravin::Models {

using Architecture::Basic::JsonMapper;
using Architecture::Logger::Log;

namespace {

// Compares with the ASCII letters directly, so the result does not shift with the process's locale
// as std::isupper's can.
bool isUpper(char c) { return c >= 'A' && c <= 'Z'; }

// `text` as exactly `out.size()` bytes of hexadecimal; false for anything else.
template <std::size_t N>
bool fromHex(const std::string& text, std::array<std::uint8_t, N>& out) {
    if (text.size() != 2 * N) return false;
    const auto digit = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    for (std::size_t i = 0; i < N; ++i) {
        const int high = digit(text[2 * i]);
        const int low = digit(text[2 * i + 1]);
        if (high < 0 || low < 0) return false;
        // For example "1F" gives 1 * 16 + 15 = 31. Bytes before a bad digit are written already,
        // so `out` means something only when the result is true.
        out[i] = static_cast<std::uint8_t>(high * 16 + low);
    }
    return true;
}
bool isLower(char c) { return c >= 'a' && c <= 'z'; }
bool isLowerOrDigit(char c) { return isLower(c) || (c >= '0' && c <= '9'); }

// Reads the file into `configuration`; false, with the reason logged, when it cannot.
bool readFile(const std::filesystem::path& file, SystemConfiguration& configuration) {
    std::error_code error;
    if (!std::filesystem::exists(file, error)) {
        Log::Warning("System configuration file {0} is missing; built-in values are used", file);
        return false;
    }
    std::ifstream in(file, std::ios::binary);
    const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    // A stream that failed to open has its fail bit set without the end-of-file bit, which leads
    // here; an empty file gets past this and fails in the parser instead.
    if (!in.good() && !in.eof()) {
        Log::Error("System configuration file {0} cannot be read; built-in values are used", file);
        return false;
    }
    nlohmann::ordered_json json;
    try {
        json = nlohmann::ordered_json::parse(text);
    } catch (const nlohmann::json::parse_error& failure) {
        // The parser's own text quotes what it read, which may be a secret.
        Log::Error("System configuration file {0} is not valid JSON (at byte {1}); built-in values are used", file,
                   failure.byte);
        return false;
    } catch (const nlohmann::json::exception&) {
        Log::Error("System configuration file {0} is not valid JSON; built-in values are used", file);
        return false;
    }
    try {
        // Filled apart and moved over only when whole, so a wrong value halfway through the file
        // leaves no mix of file values and defaults.
        SystemConfiguration read;
        JsonMapper::Populate(json, read);
        configuration = std::move(read);
    } catch (const std::exception& failure) {
        // Names the key and the kind of value found, never a text value.
        Log::Error("System configuration file {0} cannot be used ({1}); built-in values are used", file,
                   failure.what());
        return false;
    }
    Log::Information("System configuration read from {0}", file);
    return true;
}

}  // namespace

std::string SystemConfiguration::VariableName(std::string_view key) {
    std::string name = "DRAVIN_";
    for (std::size_t i = 0; i < key.size(); ++i) {
        const char c = key[i];
        // "FixedRuntimeSha256" becomes DRAVIN_FIXED_RUNTIME_SHA256: only a capital after a small
        // letter or digit starts a word, so a run of capitals stays together.
        if (i > 0 && isUpper(c) && isLowerOrDigit(key[i - 1])) name += '_';
        name += isLower(c) ? static_cast<char>(c - 'a' + 'A') : c;
    }
    return name;
}

SystemConfiguration SystemConfiguration::Load(const std::filesystem::path& file, const VariableSource& variables) {
    SystemConfiguration configuration;
    // The result is not needed: on failure `configuration` still holds the defaults, and the
    // variables below apply all the same.
    readFile(file, configuration);
    std::apply(
        [&](const auto&... field) {
            (
                [&] {
                    using Member = std::remove_cvref_t<decltype(configuration.*(field.Pointer))>;
                    static_assert(std::is_same_v<Member, std::string>, "configuration values are texts");
                    const std::string variable = VariableName(field.Key);
                    // An empty variable counts as unset, so the environment can replace a value
                    // but not blank it.
                    if (auto value = variables(variable); value && !value->empty()) {
                        configuration.*(field.Pointer) = std::move(*value);
                        Log::Information("System configuration value {0} is taken from the environment ({1})",
                                         field.Key, variable);
                    }
                }(),
                ...);
        },
        JsonFields());
    return configuration;
}

const SystemConfiguration& SystemConfiguration::Current() {
    // Initialised once even when threads race to the first call, and never deleted, so the
    // reference stays valid while other statics are destroyed at exit.
    static const auto* current = [] {
        for (const auto key : SecretKeys) Platform::ChildEnvironment::Withhold(VariableName(key));
        return new SystemConfiguration(
            Load(Platform::AppModel::InstalledFolder::Path() / FileName, [](const std::string& name) {
                const char* value = std::getenv(name.c_str());
                return value ? std::optional<std::string>(value) : std::nullopt;
            }));
    }();
    return *current;
}

void SystemConfiguration::ConfigureTextCipher() const {
    Architecture::Basic::Cryptography::Key key{};
    Architecture::Basic::Cryptography::Iv iv{};
    // Both texts are decoded before UseKey is called, so a good key with a bad IV changes nothing
    // in the cipher.
    if (!fromHex(TextCipherKey, key)) {
        Log::Error("System configuration value TextCipherKey is not 64 hexadecimal digits; shared texts cannot be "
                   "enciphered");
        return;
    }
    if (!fromHex(TextCipherIv, iv)) {
        Log::Error("System configuration value TextCipherIv is not 32 hexadecimal digits; shared texts cannot be "
                   "enciphered");
        return;
    }
    Architecture::Basic::Cryptography::UseKey(key, iv);
}

void SystemConfiguration::ConfigureLogUpload() const {
    Environment::LogUploader::UseEndpoint(LogUploadEndpoint, LogUploadToken);
}

}  // namespace Dravin::Models
