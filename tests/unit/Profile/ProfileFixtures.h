/*
 * Builds the data that profile tests start from and sorts the exceptions they provoke. The helpers
 * fill single modules, cleanBasicImage joins them in a BasicProfileInfo, and Serialize turns that
 * into bytes. The light image is instead filled byte by byte, and cleanLightPageJson passes it
 * through RgbProfileInfo to get JSON. Key names go through code to become the numbers that the
 * modules store. A curve is computed from its dead zone, so the dead zone has to be built first
 * and must keep its values afterwards.
 */
#pragma once

// Profile images and page profiles shared by the parser, light-image and save tests.

#include "Core/Architecture/Basic/Exceptions.h"
#include "Core/Profile/Templates/Spruce/BasicProfileInfo.h"
#include "Core/Profile/Templates/Spruce/Parsers/SubParsers/KeyNames.h"
#include "Core/Profile/Templates/Spruce/Parsers/SubParsers/LinearParser.h"
#include "Core/Profile/Templates/Spruce/RgbProfileInfo.h"

#include <functional>
#include <nlohmann/json.hpp>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Dravin::Testing::ProfileFixtures {

using Bytes = std::vector<std::uint8_t>;
namespace Spruce = Profile::Templates::Spruce;
namespace Sub = Profile::Templates::Spruce::Models::SubModules;

// How a save refused: the kind of exception ("key", "format", "operation", "index",
// "overflow", "argument"; "none" when nothing was thrown) and its text, for the bad-input
// tables of every template.
struct Refusal {
    std::string kind = "none";
    std::string text;
};

// Turns what the call throws into plain values, so that a table of bad inputs can compare kind and
// text. Exceptions outside the listed types are not caught: they pass on to the test instead of
// being reported as "none". The same goes for an empty function object, which throws
// std::bad_function_call.
inline Refusal refusalOf(const std::function<void()>& save) {
    using namespace Architecture::Basic;
    try {
        save();
    } catch (const KeyNotFoundException& e) {
        // The text is copied into a string because the pointer from what() is not valid once the
        // exception is gone.
        return {"key", e.what()};
    } catch (const FormatException& e) {
        return {"format", e.what()};
    } catch (const InvalidOperationException& e) {
        return {"operation", e.what()};
    } catch (const IndexOutOfRangeException& e) {
        return {"index", e.what()};
    } catch (const OverflowException& e) {
        return {"overflow", e.what()};
    } catch (const ArgumentException& e) {
        return {"argument", e.what()};
    }
    // Reached when save returned normally: the empty braces leave kind at its default "none" and
    // text empty.
    return {};
}

inline std::int32_t code(const char* name) { return Spruce::Parsers::SubParsers::KeyNames::NameToCode(name); }

// The arguments run front, back, anti-front, anti-back. In curve the first pair applies to x and
// the second to y, so dead(10, 90, 0, 100) goes with points whose x lies in 10 to 90 and whose y
// lies in 0 to 100.
inline std::shared_ptr<Sub::DeadModule> dead(std::int32_t f, std::int32_t b, std::int32_t af, std::int32_t ab) {
    auto module = std::make_shared<Sub::DeadModule>();
    module->DeadEnable = true;
    module->FrontDead = f;
    module->BackDead = b;
    module->AntiFrontDead = af;
    module->AntiBackDead = ab;
    return module;
}

// An enabled curve whose three page points are exactly (x, y) pairs within the dead zone,
// so that reading and writing again gives the same bytes.
inline std::shared_ptr<Sub::LinearModule> curve(const Sub::DeadModule& d, std::int32_t type, std::int32_t curvature,
                                                const std::vector<std::pair<std::int32_t, std::int32_t>>& points) {
    using Spruce::Parsers::SubParsers::LinearParser;
    auto module = std::make_shared<Sub::LinearModule>();
    module->Enable = true;
    module->CurveType = type;
    module->Curvature = curvature;
    // Page coordinates are turned back into stored values, x against the dead zone and y against
    // the anti dead zone. Swapping the pairs would move the points whenever the two ranges differ.
    const auto x = [&](std::int32_t v) { return LinearParser::reverseLinearData(v, d.FrontDead, d.BackDead); };
    const auto y = [&](std::int32_t v) { return LinearParser::reverseLinearData(v, d.AntiFrontDead, d.AntiBackDead); };
    // The indexes are not checked, so points must hold at least three pairs; further pairs are
    // ignored.
    module->OriginalData2 = x(points[0].first);
    module->TargetData2 = y(points[0].second);
    module->OriginalData3 = x(points[1].first);
    module->TargetData3 = y(points[1].second);
    module->OriginalData4 = x(points[2].first);
    module->TargetData4 = y(points[2].second);
    // The end point is stored directly as 255, 255 and depends neither on d nor on points.
    module->OriginalData5 = 255;
    module->TargetData5 = 255;
    return module;
}

// Serves both KeyProfile and TriggerKeyProfile, since it needs just the three module members.
// Existing modules are replaced, not updated. A turbo of 0 leaves TurboEnable false.
template <typename Profile>
void keyModules(Profile& profile, std::int32_t turbo, const std::vector<const char*>& mapped, bool toggle) {
    profile.TurboModule = std::make_shared<Sub::TurboModule>();
    profile.TurboModule->TurboEnable = turbo > 0;
    profile.TurboModule->TurboSpeed = turbo;
    profile.MapModule = std::make_shared<Sub::MapModule>();
    profile.MapModule->MapEnable = !mapped.empty();
    // Pointers to the three fields let the loop fill them by index. Slots without a name get 0 and
    // names after the third are ignored: {"L1", "R1"} gives two codes and then 0.
    std::int32_t* values[] = {&profile.MapModule->MapValue1, &profile.MapModule->MapValue2,
                              &profile.MapModule->MapValue3};
    for (std::size_t i = 0; i < 3; ++i) *values[i] = i < mapped.size() ? code(mapped[i]) : 0;
    profile.ToggleModule = std::make_shared<Sub::ToggleModule>();
    profile.ToggleModule->ToggleEnable = toggle;
}

// The wheel list must hold five names in the order dead, up, down, left, right, as its size is not
// checked. FlipZ is not touched, so a map that has it must be completed by the caller.
template <typename Map>
std::shared_ptr<Map> stickMap(std::int32_t index, bool flipX, bool flipY, std::int32_t cross, std::int32_t ratio,
                              std::int32_t dpi, const std::vector<const char*>& wheel) {
    auto map = std::make_shared<Map>();
    map->MapEnable = true;
    map->FlipX = flipX;
    map->FlipY = flipY;
    map->MapIndex = index;
    map->MapCross = cross;
    map->AxisRatio = ratio;
    map->MouseDpi = dpi;
    map->MapDeadValue = code(wheel[0]);
    map->MapUpValue = code(wheel[1]);
    map->MapDownValue = code(wheel[2]);
    map->MapLeftValue = code(wheel[3]);
    map->MapRightValue = code(wheel[4]);
    return map;
}

// Repeatable filler bytes. As 37 is odd, no value recurs within 256 bytes, so a shifted or swapped
// byte shows up. Seed 3 gives 3, 40, 77, 114, 151, 188, 225 and then 6, since 262 wraps at 256.
inline Bytes sequence(std::size_t length, std::size_t seed) {
    Bytes bytes(length);
    for (std::size_t i = 0; i < length; ++i) bytes[i] = static_cast<std::uint8_t>((i * 37 + seed) % 256);
    return bytes;
}

// A realistic 480-byte image that reads and writes back unchanged through the page model:
// every dead zone enabled, curves on points of the page's scale, maps without gaps, known
// key codes, hair triggers either on or off with the default range. The pedals and the
// wheel hold arbitrary bytes, as only OrginalProfile carries them.
inline Bytes cleanBasicImage() {
    Spruce::BasicProfileInfo image;
    auto basic = std::make_shared<Spruce::Models::BasicModule>();
    // The two escaped bytes are the UTF-8 form of Ü, so the name takes more bytes than characters.
    // The space after them also ends the hex escape; a hex digit there would be read as part of
    // it.
    basic->ProfileName = "Race \xC3\x9C 2";
    basic->MotorModule = std::make_shared<Sub::MotorModule>();
    basic->MotorModule->LeftMotorValue = 75;
    basic->MotorModule->RightMotorValue = 25;
    basic->MotorModule->LeftTriggerMotorValue = 100;
    basic->MotorModule->RightTriggerMotorValue = 0;
    basic->MotorModule->LeftTriggerMotorState = 1;
    basic->MotorModule->RightTriggerMotorState = 2;
    basic->AudioModule = std::make_shared<Sub::AudioModule>();
    basic->AudioModule->AudioEn = true;
    basic->AudioModule->Volume = 7;
    basic->AudioModule->Mixer = 200;
    basic->AudioModule->Mute = 1;
    basic->AudioModule->Sensitivity = 33;
    basic->ShiftModule = std::make_shared<Sub::ShiftModule>();
    basic->ShiftModule->ShiftEn = true;
    basic->ShiftModule->ShiftValue = 1;
    basic->ExtendModule = std::make_shared<Sub::ExtendModule>();
    basic->ExtendModule->DpadDiagonalLockEn = true;
    basic->ExtendModule->SwitchABXYLayout = true;
    basic->ExtendModule->PollingRateGear = 3;
    basic->ExtendModule->SensorQuickMode = true;
    basic->ExtendModule->StickResolution = 1;
    basic->ExtendModule->Reservers.back() = 6;
    image.BasicModule = basic;

    const std::vector<std::vector<const char*>> maps{{}, {"CRO"}, {"L1", "R1"}, {"KB_A", "MS_LEFT_CLICK", "KB_ESC"}};
    // The three remainders vary turbo, mapping and toggle independently. Key 0 has turbo 1 and
    // nothing else, key 3 has turbo 4, three mapped keys and toggle on, and key 4 has everything
    // off. Using k + 1 keeps the turbo of key 0 above zero. Entries follow the order of
    // NORMAL_KEYS, and no name is stored with them here.
    for (std::size_t k = 0; k < Spruce::BasicProfileInfo::NORMAL_KEYS.size(); ++k) {
        auto key = std::make_shared<Spruce::Models::KeyProfile>();
        keyModules(*key, k % 3 == 0 ? static_cast<std::int32_t>(k + 1) : 0, maps[k % 4], k % 2 == 1);
        image.KeyProfiles.push_back(key);
    }

    image.L2 = std::make_shared<Spruce::Models::TriggerKeyProfile>();
    keyModules(*image.L2, 4, {"R2"}, false);
    image.L2->DeadModule = dead(10, 90, 0, 100);
    // The curve has to use the dead zone of the same trigger: x from 20 to 70 lies within 10 to
    // 90, and y from 30 to 90 within 0 to 100.
    image.L2->LinearModule = curve(*image.L2->DeadModule, 1, 50, {{20, 30}, {50, 50}, {70, 90}});
    image.L2->QuickTriggerModule = std::make_shared<Sub::QuickTriggerModule>();
    image.L2->QuickTriggerModule->Status = 0x82;
    image.L2->QuickTriggerModule->StartValue = 20;
    image.L2->QuickTriggerModule->EndValue = 80;
    image.R2 = std::make_shared<Spruce::Models::TriggerKeyProfile>();
    keyModules(*image.R2, 0, {}, true);
    image.R2->DeadModule = dead(0, 100, 5, 95);
    image.R2->LinearModule = curve(*image.R2->DeadModule, 2, 10, {{25, 25}, {50, 60}, {75, 80}});
    image.R2->QuickTriggerModule = std::make_shared<Sub::QuickTriggerModule>();
    image.R2->QuickTriggerModule->Status = 0;
    image.R2->QuickTriggerModule->StartValue = 10;
    image.R2->QuickTriggerModule->EndValue = 90;

    // Different seeds keep the pedals and the wheel distinct, so mixing up their blocks changes
    // the image.
    image.LeftPedal = std::make_shared<Spruce::Models::TriggerKeyProfile>("LeftPedal", sequence(28, 3));
    image.RightPedal = std::make_shared<Spruce::Models::TriggerKeyProfile>("RightPedal", sequence(28, 101));
    image.Wheel = std::make_shared<Spruce::Models::StickKeyProfile>("Wheel", sequence(32, 57));

    image.Left = std::make_shared<Spruce::Models::StickKeyProfile>();
    image.Left->RawOutputEnable = true;
    image.Left->DeadModule = dead(5, 100, 0, 100);
    image.Left->LinearModule = curve(*image.Left->DeadModule, 3, 70, {{30, 20}, {55, 45}, {80, 85}});
    image.Left->StickMapModule =
        stickMap<Sub::StickMapModule>(1, true, false, 2, 60, 40, {"NC", "Up", "Under", "Left", "Right"});
    image.Right = std::make_shared<Spruce::Models::StickKeyProfile>();
    image.Right->DeadModule = dead(8, 92, 3, 97);
    image.Right->LinearModule = curve(*image.Right->DeadModule, 0, 100, {{25, 25}, {50, 50}, {75, 75}});
    image.Right->StickMapModule =
        stickMap<Sub::StickMapModule>(3, false, true, 0, 50, 50, {"KB_ESC", "CRO", "CIR", "SQU", "TRI"});

    // Builds a motion module; Aim and Tilt differ just in axis, key, behavior and FlipZ, and share
    // the values of dead zone, curve and map.
    auto sensor = [](std::int32_t axis, const char* key, std::int32_t behavior, bool flipZ) {
        auto module = std::make_shared<Spruce::Models::SensorModule>();
        module->ActivateAxis = axis;
        module->ActivateKey = code(key);
        module->ActivateBehavior = behavior;
        module->DeadModule = dead(2, 98, 1, 99);
        module->LinearModule = curve(*module->DeadModule, 1, 20, {{10, 15}, {40, 50}, {90, 95}});
        auto map = stickMap<Sub::MotionMapModule>(4, true, true, 1, 30, 80, {"NC", "NC", "NC", "NC", "NC"});
        map->FlipZ = flipZ;
        module->StickMapModule = map;
        return module;
    };
    image.Aim = sensor(1, "L2", 2, true);
    image.Tilt = sensor(3, "FL1", 0, false);
    // The bytes come from the model's own writer, not from a literal table, so the image follows
    // any change to Serialize.
    return image.Serialize();
}

// A light image whose every byte reads back as written: speeds at most 20, flags 0 or 1,
// the pedestal brightness 100 while its switch is off.
inline Bytes cleanLightImage() {
    Bytes bytes(511);
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>((i * 29 + 7) % 256);
    // These overrides must come after the filler, which would put 94 at offset 3. The four speeds,
    // 124 bytes apart at offsets 3, 127, 251 and 375, become 0, 5, 10 and 15.
    for (std::size_t a = 0; a < 4; ++a) bytes[3 + 124 * a] = static_cast<std::uint8_t>(5 * a);
    bytes[497] = 1;
    bytes[502] = 0;
    bytes[504] = 0;
    // The filler would leave 60 here, which does not fit the rule for a switch that is off.
    bytes[505] = 100;
    return bytes;
}

// cleanLightImage as the page receives it for the light slot.
inline nlohmann::ordered_json cleanLightPageJson() {
    Spruce::RgbProfileInfo image(cleanLightImage(), true);
    // Identifier and index are assigned by hand, and before ToJson, which works from the state of
    // the object at that moment.
    image.ProfileId = "ProfileLight";
    image.ProfileIndex = 32;
    return image.ToJson();
}

// The keys of a model's map or of a JSON object, in their order.
template <typename Map>
std::vector<std::string> keysOf(const Map& map) {
    std::vector<std::string> keys;
    for (const auto& [key, value] : map) keys.push_back(key);
    return keys;
}
// Iterating a JSON object directly yields values without keys, hence items(). For an ordered_json
// argument this overload wins over the equally good template.
inline std::vector<std::string> keysOf(const nlohmann::ordered_json& object) {
    std::vector<std::string> keys;
    for (const auto& [key, value] : object.items()) keys.push_back(key);
    return keys;
}

}  // namespace Dravin::Testing::ProfileFixtures
