#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

namespace Dravin::Platform::Storage {

// A clipboard access that failed, with the platform's error code, by which a caller
// tells a clipboard held by another application (worth trying again) from the rest.
class ClipboardException : public std::runtime_error {
public:
    // Another application has the clipboard open.
    static constexpr std::uint32_t CLIPBRD_E_CANT_OPEN = 0x800401D0;
    // The clipboard does not offer the format asked for.
    static constexpr std::uint32_t DV_E_FORMATETC = 0x80040064;
    // Any other failure.
    static constexpr std::uint32_t E_FAIL = 0x80004005;

    ClipboardException(std::uint32_t hresult, const std::string& message)
        : std::runtime_error(message), hresult_(hresult) {}

    std::uint32_t HResult() const noexcept { return hresult_; }
    bool IsHeldElsewhere() const noexcept { return hresult_ == CLIPBRD_E_CANT_OPEN; }

private:
    std::uint32_t hresult_;
};

}  // namespace Dravin::Platform::Storage
