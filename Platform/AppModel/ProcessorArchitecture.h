#pragma once

#include <string_view>

namespace Dravin::Platform::AppModel {

// The processor architecture a package was built for; values as the platform numbers them.
enum class ProcessorArchitecture {
    X86 = 0,
    Arm = 5,
    X64 = 9,
    Neutral = 11,
    Arm64 = 12,
    X86OnArm64 = 14,
    Unknown = 65535,
};

// The member's name ("X64", "Arm64", ...); "Unknown" for a value without a member.
constexpr std::string_view ProcessorArchitectureName(ProcessorArchitecture architecture) {
    switch (architecture) {
    case ProcessorArchitecture::X86:
        return "X86";
    case ProcessorArchitecture::Arm:
        return "Arm";
    case ProcessorArchitecture::X64:
        return "X64";
    case ProcessorArchitecture::Neutral:
        return "Neutral";
    case ProcessorArchitecture::Arm64:
        return "Arm64";
    case ProcessorArchitecture::X86OnArm64:
        return "X86OnArm64";
    case ProcessorArchitecture::Unknown:
        break;
    }
    return "Unknown";
}

}  // namespace Dravin::Platform::AppModel
