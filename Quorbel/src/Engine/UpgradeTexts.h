/*
 * Supplies fixed message strings as compile-time constants, with no logic or state. As inline
 * constexpr pointers to literals they can be included in several source files without duplicate
 * definitions, and they last for the whole program, so a pointer may be kept without copying or
 * freeing it.
 */
#pragma once

namespace Quorbel::Engine {

// The texts the upgrade hands to the host's progress callback, spelled as hosts know them.
namespace UpgradeTexts {

inline constexpr const char* Step = "";
inline constexpr const char* Start = "start to upgrade the device";
inline constexpr const char* ResetDevice = "reset device";
inline constexpr const char* ReopenDevice = "re-open device";

inline constexpr const char* InvalidHandle = "ERROR: invalid device hadnle";
inline constexpr const char* NoFirmware = "ERROR: no firmware data";
// Has no blank after the colon, unlike the other prefixed texts, so a search for the prefix with a
// blank misses it.
inline constexpr const char* KeyMismatch = "ERROR:The firmware KEY does not macth the device KEY";
inline constexpr const char* QueryVersionFailed = "ERROR: Failed to query device version";
inline constexpr const char* Mismatch = "ERROR: Firmware and device don't match";
inline constexpr const char* OpenFailed = "ERROR: Failed to open device";
inline constexpr const char* DeviceInfoFailed = "ERROR: Failed to get device info";
inline constexpr const char* NotTheDevice = "ERROR: the re-opened device is not the device being upgraded";
inline constexpr const char* InitFailed = "ERROR: Failed to init device";
inline constexpr const char* EraseFailed = "ERROR: Failed to erase flash";
inline constexpr const char* BlankReadFailed = "ERROR: Failed to verify flash ff";
inline constexpr const char* BlankMismatch = "ERROR: Failed to verify flash ff data";
inline constexpr const char* WriteFailed = "ERROR: Failed to write flash";
// The beginning of VerifyMismatch, BlankReadFailed and BlankMismatch too, so telling them apart
// takes a comparison of the whole string.
inline constexpr const char* VerifyReadFailed = "ERROR: Failed to verify flash";
inline constexpr const char* VerifyMismatch = "ERROR: Failed to verify flash data";
inline constexpr const char* ResultFailed = "ERROR: Failed to get upgrade result";
// Carries no ERROR: prefix, so the prefix alone does not find every failure text.
inline constexpr const char* UnknownException = "Unknown exception";
inline constexpr const char* UnknownError = "ERROR: unkown exception";

}  // namespace UpgradeTexts

}  // namespace Quorbel::Engine
