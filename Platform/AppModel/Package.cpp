/*
 * Describes the running program's package from values fixed at compile time: the version macros
 * and the target architecture.
 */
#include "Platform/AppModel/Package.h"

namespace Dravin::Platform::AppModel {

namespace {

// The compiler's predefined macros decide, so an x86 build reports X86 even on a 64-bit processor.
constexpr ProcessorArchitecture BuildArchitecture() {
#if defined(__x86_64__) || defined(_M_X64)
    return ProcessorArchitecture::X64;
#elif defined(__aarch64__) || defined(_M_ARM64)
    return ProcessorArchitecture::Arm64;
#elif defined(__i386__) || defined(_M_IX86)
    return ProcessorArchitecture::X86;
#elif defined(__arm__) || defined(_M_ARM)
    return ProcessorArchitecture::Arm;
#else
    return ProcessorArchitecture::Unknown;
#endif
}

}  // namespace

const Package& Package::Current() {
    // The package version is the project version; there is no revision part.
    static const Package current(PackageVersion{DRAVIN_VERSION_MAJOR, DRAVIN_VERSION_MINOR, DRAVIN_VERSION_PATCH, 0},
                                 BuildArchitecture());
    // The static is built on the first call, and callers share it by reference.
    return current;
}

}  // namespace Dravin::Platform::AppModel
