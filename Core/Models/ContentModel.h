#pragma once

#include "Core/Architecture/Basic/JsonField.h"
#include "Core/Architecture/Basic/JsonMapper.h"

#include <string>
#include <tuple>

namespace Dravin::Models {

// A link ("openLink") or clipboard text.
struct ContentModel {
    std::string content;
    // Clipboard only: copy the text as it is rather than enciphered.
    bool oringinal = false;

    static constexpr auto JsonFields() {
        using Architecture::Basic::JsonField;
        return std::tuple{JsonField("content", &ContentModel::content),
                          JsonField("oringinal", &ContentModel::oringinal)};
    }
};

}  // namespace Dravin::Models
