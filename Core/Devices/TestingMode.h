#pragma once

#include "Core/Architecture/Basic/JsonValue.h"

#include <array>
#include <cstdint>
#include <string_view>
#include <utility>

namespace Dravin::Devices {

// Which half of the live input the page's test view shows.
enum class TestingMode : std::int32_t {
    Mapped = 0,
    Original = 1,
};

}  // namespace Dravin::Devices

template <>
struct Dravin::Architecture::Basic::JsonEnumNames<Dravin::Devices::TestingMode> {
    static constexpr std::array<std::pair<std::string_view, Devices::TestingMode>, 2> Names{
        {{"Mapped", Devices::TestingMode::Mapped}, {"Original", Devices::TestingMode::Original}}};
};
