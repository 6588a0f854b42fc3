#pragma once

#include <string>

namespace Dravin::Platform::Storage {

// The application's own language choice, kept in the local settings under
// "PrimaryLanguageOverride"; empty when the application follows the user's languages.
class ApplicationLanguages {
public:
    static std::string PrimaryLanguageOverride();
    // Empty text removes the override. A refusal of the settings store reaches the caller.
    static void PrimaryLanguageOverride(const std::string& language);
};

}  // namespace Dravin::Platform::Storage
