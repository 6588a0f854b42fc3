/*
 * Checks controller state records: how analogue stick positions become direction entries in JSON,
 * whether a pair of old and new states holds its own data, and how a colour is written as text and
 * as JSON. Each test builds its values in memory and shares nothing with the others.
 */
#include "Core/Models/KeyStateArgs.h"
#include "Core/Models/RGB.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <limits>
#include <vector>

using namespace Dravin::Models;

TEST(KeyState, StickDirectionsNeedMoreThanHalfTheTravel) {
    struct Case {
        StickPoint stick;
        bool up, down, left, right;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // The limit is strict: 0.5 gives no direction while 0.51 does. Negative y is up, so (0.6,
    // -0.7) sets Up and Right. NaN compares false against any limit and therefore sets nothing.
    const std::vector<Case> cases = {
        {{0.6, -0.7}, true, false, false, true},   {{0.5, -0.5}, false, false, false, false},
        {{-0.5, 0.5}, false, false, false, false}, {{-0.51, 0.51}, false, true, true, false},
        {{-1.0, -1.0}, true, false, true, false},  {{nan, nan}, false, false, false, false},
    };
    for (const auto& c : cases) {
        KeyState state;
        state.LeftStick = c.stick;
        state.RightStick = StickPoint(-c.stick.x, -c.stick.y);
        const auto json = nlohmann::ordered_json(state);
        const auto where = ::testing::Message() << "stick (" << c.stick.x << ", " << c.stick.y << ")";
        EXPECT_EQ(json["LS_Up"], c.up) << where;
        EXPECT_EQ(json["LS_Down"], c.down) << where;
        EXPECT_EQ(json["LS_Left"], c.left) << where;
        EXPECT_EQ(json["LS_Right"], c.right) << where;
        // The right stick mirrored: its directions swap.
        EXPECT_EQ(json["RS_Up"], c.down) << where;
        EXPECT_EQ(json["RS_Down"], c.up) << where;
        EXPECT_EQ(json["RS_Left"], c.right) << where;
        EXPECT_EQ(json["RS_Right"], c.left) << where;
    }
}

TEST(KeyStateArgs, HoldsIndependentCopiesOfTheStates) {
    BaseControllerState state;
    state.Battery = 50;
    state.RGBs.emplace();
    (*state.RGBs)["rgb0"] = RGB(1, 2, 3);

    KeyStateArgs args("7", state, state);
    args.newState.Battery = 49;
    (*args.newState.RGBs)["rgb0"] = RGB(9, 9, 9);
    args.newState.Mapped.CRO = true;
    // The source is changed after construction as well, so a map or record shared between it,
    // oldState and newState would show up in the checks below.
    state.Battery = 10;

    EXPECT_EQ(args.oldState.Battery, 50);
    EXPECT_EQ(*args.oldState.RGBs->Find("rgb0"), RGB(1, 2, 3));
    EXPECT_FALSE(args.oldState.Mapped.CRO);
    EXPECT_EQ(args.newState.Battery, 49);
}

TEST(RGB, TextAndJson) {
    EXPECT_EQ(RGB(10, 20, 30).ToString(), "rgb(10,20,30)");
    EXPECT_EQ(RGB::FromRgb(255, 0, 128).ToString(), "rgb(255,0,128)");
    // Channels are written as stored, with no clamping to 0..255.
    EXPECT_EQ(nlohmann::ordered_json(RGB(1, -2, 300)).dump(), R"({"R":1,"G":-2,"B":300})");
}
