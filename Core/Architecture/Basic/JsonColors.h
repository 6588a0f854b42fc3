#pragma once

#include "Core/Architecture/Basic/HSL.h"
#include "Core/Architecture/Basic/HSV.h"
#include "Core/Architecture/Basic/JsonField.h"
#include "Core/Architecture/Basic/JsonMapper.h"

#include <tuple>

namespace Dravin::Architecture::Basic {

// The JSON form of the colour records the page edits: their member names as keys.

template <>
struct JsonFieldsOf<HSL> {
    static constexpr auto Fields() {
        return std::tuple{JsonField("H", &HSL::H), JsonField("S", &HSL::S), JsonField("L", &HSL::L)};
    }
};

template <>
struct JsonFieldsOf<HSV> {
    static constexpr auto Fields() {
        return std::tuple{JsonField("h", &HSV::h), JsonField("s", &HSV::s), JsonField("v", &HSV::v)};
    }
};

}  // namespace Dravin::Architecture::Basic
