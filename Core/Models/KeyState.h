/*
 * Holds the state of a controller's controls as a plain value with defaulted comparison. Buttons,
 * triggers, sticks and motion values are stored, while the eight stick directions are worked out
 * from the stick positions on every call and so cannot go stale. ForEachField is the single list
 * of names and order that both the ordered_json conversion and InputStateJsonWriter walk, which
 * keeps their keys in step.
 */
#pragma once

#include "Core/Models/StickPoint.h"

#include <nlohmann/json_fwd.hpp>

#include <cstdint>

namespace Dravin::Models {

// The controls of one input report. The page receives the stored fields and the
// computed stick directions, in the order ForEachField lists them.
struct KeyState {
    bool DPad_Up = false;
    bool DPad_Down = false;
    bool DPad_Left = false;
    bool DPad_Right = false;
    bool CRO = false;
    bool CIR = false;
    bool SQU = false;
    bool TRI = false;
    bool L1 = false;
    bool R1 = false;
    // Stored apart from the analogue RightTrigger; nothing in this type derives one from the
    // other, and the same holds for L2 and LeftTrigger.
    bool R2 = false;
    bool L2 = false;
    bool L3 = false;
    bool R3 = false;
    double LeftTrigger = 0;
    double RightTrigger = 0;
    StickPoint LeftStick;
    StickPoint RightStick;
    bool View = false;
    bool Options = false;
    bool Share = false;
    bool Home = false;
    bool Camera = false;
    bool FL1 = false;
    bool FR1 = false;
    bool FL2 = false;
    bool FR2 = false;
    bool M = false;
    // The diagonals are stored flags of their own, not computed from the four DPad directions
    // above, so whoever fills the record must set them too.
    bool DPad_Up_Right = false;
    bool DPad_Right_Down = false;
    bool DPad_Down_Left = false;
    bool DPad_Left_Up = false;
    std::int32_t GyroX = 0;
    std::int32_t GyroY = 0;
    std::int32_t GyroZ = 0;
    std::int32_t AccelX = 0;
    std::int32_t AccelY = 0;
    std::int32_t AccelZ = 0;
    bool FL3 = false;
    bool FR3 = false;
    bool Ext1 = false;
    bool Ext2 = false;
    bool Ext3 = false;
    bool Ext4 = false;
    bool Ext5 = false;
    bool Ext6 = false;
    bool Ext7 = false;
    bool Ext8 = false;

    // Strictly beyond half the travel: a stick at exactly 0.5 sets none of them.
    bool LS_Up() const { return LeftStick.y < -0.5; }
    // Positive y is down. The strict limits on opposite sides of zero mean that LS_Up and LS_Down
    // are never both true.
    bool LS_Down() const { return LeftStick.y > 0.5; }
    bool LS_Left() const { return LeftStick.x < -0.5; }
    // The axes are judged separately, so a diagonal push sets two directions: a left stick at x
    // 0.8, y -0.6 gives LS_Right and LS_Up.
    bool LS_Right() const { return LeftStick.x > 0.5; }
    bool RS_Up() const { return RightStick.y < -0.5; }
    bool RS_Down() const { return RightStick.y > 0.5; }
    bool RS_Left() const { return RightStick.x < -0.5; }
    bool RS_Right() const { return RightStick.x > 0.5; }

    // Calls `field` with a name and a value for each entry, so the visitor must accept bool,
    // double, std::int32_t and StickPoint. A new member has to be added here as well, or it takes
    // part in comparison but never reaches the JSON.
    template <typename F>
    void ForEachField(F&& field) const {
        field("DPad_Up", DPad_Up);
        field("DPad_Down", DPad_Down);
        field("DPad_Left", DPad_Left);
        field("DPad_Right", DPad_Right);
        field("CRO", CRO);
        field("CIR", CIR);
        field("SQU", SQU);
        field("TRI", TRI);
        field("L1", L1);
        field("R1", R1);
        field("R2", R2);
        field("L2", L2);
        field("L3", L3);
        field("R3", R3);
        field("LeftTrigger", LeftTrigger);
        field("RightTrigger", RightTrigger);
        field("LeftStick", LeftStick);
        field("RightStick", RightStick);
        field("View", View);
        field("Options", Options);
        field("Share", Share);
        // The computed directions are passed as temporaries, so a visitor must not keep a
        // reference to them after its call returns. They sit between Share and Home, which makes
        // this order differ from the declaration order.
        field("LS_Up", LS_Up());
        field("LS_Down", LS_Down());
        field("LS_Left", LS_Left());
        field("LS_Right", LS_Right());
        field("RS_Up", RS_Up());
        field("RS_Down", RS_Down());
        field("RS_Left", RS_Left());
        field("RS_Right", RS_Right());
        field("Home", Home);
        field("Camera", Camera);
        field("FL1", FL1);
        field("FR1", FR1);
        field("FL2", FL2);
        field("FR2", FR2);
        field("M", M);
        field("DPad_Up_Right", DPad_Up_Right);
        field("DPad_Right_Down", DPad_Right_Down);
        field("DPad_Down_Left", DPad_Down_Left);
        field("DPad_Left_Up", DPad_Left_Up);
        field("GyroX", GyroX);
        field("GyroY", GyroY);
        field("GyroZ", GyroZ);
        field("AccelX", AccelX);
        field("AccelY", AccelY);
        field("AccelZ", AccelZ);
        field("FL3", FL3);
        field("FR3", FR3);
        field("Ext1", Ext1);
        field("Ext2", Ext2);
        field("Ext3", Ext3);
        field("Ext4", Ext4);
        field("Ext5", Ext5);
        field("Ext6", Ext6);
        field("Ext7", Ext7);
        field("Ext8", Ext8);
    }

    // Compares the stored members exactly, doubles included, so the smallest change in a stick or
    // motion value makes two states unequal. The directions need no comparison because they follow
    // from the sticks.
    bool operator==(const KeyState&) const = default;
};

void to_json(nlohmann::ordered_json& json, const KeyState& state);

}  // namespace Dravin::Models
