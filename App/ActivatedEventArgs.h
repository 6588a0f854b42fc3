#pragma once

#include "Platform/Storage/Uri.h"

#include <optional>

namespace Dravin::App {

enum class ActivationKind { Launch, Protocol };

// An activation other than a plain launch.
struct ActivatedEventArgs {
    ActivationKind Kind = ActivationKind::Launch;
    // The address of a protocol activation.
    std::optional<Platform::Storage::Uri> Uri;
};

}  // namespace Dravin::App
