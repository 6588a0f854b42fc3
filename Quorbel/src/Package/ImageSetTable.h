#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

namespace Quorbel::Package {

// Where images go among a layout's image sets: the single layout has one set per head kind
// (that is, per package flash mode) and page size, the triple layout one per page size.
namespace ImageSetTable {

// The single-layout set a directory head of `kind` fills in an image of `pageUnit`; none for a
// kind outside the table or an unknown page unit.
std::optional<std::size_t> forHeadKind(std::uint16_t kind, std::uint8_t pageUnit);
// The single-layout set an upgrade takes for the package's flash mode and the controller's
// page size in bytes.
std::optional<std::size_t> forDevice(std::uint32_t flashMode, std::uint32_t pageSize);
// The triple-layout set of a page unit, and of a controller's page size in bytes.
std::optional<std::size_t> tripleForPageUnit(std::uint8_t pageUnit);
std::optional<std::size_t> tripleForDevice(std::uint32_t pageSize);

}  // namespace ImageSetTable

}  // namespace Quorbel::Package
