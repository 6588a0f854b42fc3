#pragma once

#include "Core/Models/KeyStateArgs.h"

#include <string>

namespace Dravin::Models {

// The page's JSON of live input, written directly: one such document goes out per input
// report of every controller. The text equals ordered_json(args).dump(2).
class InputStateJsonWriter {
public:
    static std::string ToJson(const KeyStateArgs& args);
    // Appends to `out`, so a caller can reuse one buffer.
    static void Write(std::string& out, const KeyStateArgs& args);
};

}  // namespace Dravin::Models
