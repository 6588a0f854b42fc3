#pragma once

#include <string>

namespace Dravin::Architecture::Basic {

// Random identifiers in the 36-character text form of a GUID.
class Guid {
public:
    // A version-4 GUID from the system's strong random source, in lower-case hexadecimal
    // with hyphens: "xxxxxxxx-xxxx-4xxx-yxxx-xxxxxxxxxxxx". Throws InvalidOperationException
    // when the random source gives nothing.
    static std::string NewGuid();
};

}  // namespace Dravin::Architecture::Basic
