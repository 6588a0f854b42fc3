/*
 * Checks how profile records are read from JSON and written back. One text imitates the page, with
 * mixed letter case, shuffled keys and unknown extras; the other is the exact output expected for
 * the same profile. Parsing the first and dumping the model must give the second, and the second
 * must survive a round trip unchanged. Further tests cover the defaults of new records, the error
 * for a wrong value and the light profile. Since the comparisons are made on dumped text, key
 * order, spelling and number format all count.
 */
#include "Core/Architecture/Basic/Exceptions.h"
#include "Core/Architecture/Basic/JsonMapper.h"
#include "Core/Profile/Models/LightProfileModel.h"
#include "Core/Profile/Models/ProfileModel.h"
#include "Core/Profile/Models/SampleKeyProfile.h"
#include "Core/Profile/Models/SampleProfileModel.h"
#include "Core/Profile/Models/TriggerProfile.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace Dravin::Profile::Models;
using Dravin::Architecture::Basic::FormatException;
using Dravin::Architecture::Basic::JsonMapper;
using Dravin::Architecture::Event::Object;
using nlohmann::ordered_json;

namespace {

// A profile as the page might send it: keys in other letter cases and orders, keys that
// name nothing; each entry of KeyProfiles is one more such object.
const char* const pageProfileText = R"json(
{"sticks": {"Left": {"deadzone": {"begindeadzone": 5, "ENDDEADZONE": 95, "beginAntiDeadzone": 0,
"endantideadzone": 100, "extraKey": [1, {"a": null}]}, "CURVE": {"curvature": 0, "POINTS": null,
"type": 0, "extraKey": [1, {"a": null}]}, "advanceMap": {"wheelmapping": {"up": "Up", "LEFT": "Left",
"outline": "NC", "right": "Right", "UNDER": "Under", "extraKey": [1, {"a": null}]},
"REVERSEVERTICAL": true, "cross": 1, "mousedpi": 3, "OUTPUTTYPE": 3, "reverseHorizontal": true,
"reversehorizontal_yaw": false, "AXISRATIO": 2, "stickSensitivity": 9, "extraKey": [1, {"a": null}]},
"rawenabled": false, "extraKey": [1, {"a": null}]}}, "TOUCHKEYPROFILES": {},
"Motion": {"Aim": {"triggerkey": "L2", "MAPPINGTYPE": 2, "advanceMap": {"cross": 1, "AXISRATIO": 2,
"outputType": 3, "reversehorizontal_yaw": false, "WHEELMAPPING": null, "stickSensitivity": 9,
"reversehorizontal": true, "REVERSEVERTICAL": true, "mouseDpi": 3, "extraKey": [1, {"a": null}]},
"outputtriggerrange": 1, "CURVE": {"points": [], "CURVATURE": 30, "type": 2, "extraKey": [1,
{"a": null}]}, "deadzone": {"enddeadzone": 0, "BEGINDEADZONE": 0, "endAntiDeadzone": 0,
"beginantideadzone": 0, "extraKey": [1, {"a": null}]}, "orientation": 3, "ACTIVATEBEHAVIOR": 1,
"extraKey": [1, {"a": null}]}}, "keyprofiles": {"Up": {"key": {"turbo": 3, "TOGGLEONPRESS": true,
"mapKeys": ["KB_A", "Sel"], "extraKey": [1, {"a": null}]}}, "CRO": {"key": {"turbo": 0,
"MAPKEYS": [], "toggleOnPress": false, "extraKey": [1, {"a": null}]}},
"L2": {"hairtrigger": {"enabled": true, "BEGINRANGE": 10, "endRange": 90, "mode": 1, "extraKey": [1,
{"a": null}]}, "KEY": {"mapkeys": ["NC"], "TOGGLEONPRESS": false, "turbo": 1, "extraKey": [1,
{"a": null}]}, "deadzone": {"endantideadzone": 4, "BEGINANTIDEADZONE": 3, "endDeadzone": 2,
"begindeadzone": 1, "extraKey": [1, {"a": null}]}, "curve": {"type": 1, "CURVATURE": 50,
"points": [{"x": 0, "Y": 5}, {"y": 60, "X": 50}, {"y": 100, "X": 100}], "extraKey": [1,
{"a": null}]}, "extraKey": [1, {"a": null}]}}, "PROFILEID": "Profile2",
"BasicInfo": {"audio": {"micsensitivity": 7, "AUDIOVOLUME": 5, "audioEnable": true, "audiomixer": 6,
"MICMUTE": 1, "extraKey": [1, {"a": null}]}, "EXTEND": {"animationindex": 4,
"SWITCHABXYCHANGE": true, "swapLS2DPad": false, "xinputabxychange": false,
"DPADDIAGONALLOCKENABLE": true, "reportRate": 2, "stickresolution": 1, "AUTOSLEEP": 3,
"sensorQuickMode": true, "extraKey": [1, {"a": null}]}, "motor": {"rtmotorforcibly": false,
"RTMOTORSYNC": true, "leftMotor": 10, "rightmotor": 20, "LTMOTORSYNC": false,
"ltMotorForcibly": true, "ltmotor": 30, "RTMOTOR": 40, "extraKey": [1, {"a": null}]},
"profilename": "Pad Ü", "extraKey": [1, {"a": null}]}, "profileindex": 2, "extraKey": [1,
{"a": null}]}
)json";

// The same profile as written back: declared keys, declared order, map entries in the
// order they came.
const char* const writtenProfile = R"json({
  "ProfileId": "Profile2",
  "ProfileIndex": 2,
  "BasicInfo": {
    "ProfileName": "Pad Ü",
    "motor": {
      "leftMotor": 10,
      "rightMotor": 20,
      "ltMotor": 30,
      "rtMotor": 40,
      "ltMotorForcibly": true,
      "ltMotorSync": false,
      "rtMotorForcibly": false,
      "rtMotorSync": true
    },
    "audio": {
      "audioEnable": true,
      "audioVolume": 5,
      "audioMixer": 6,
      "micMute": 1,
      "micSensitivity": 7
    },
    "extend": {
      "swapLS2DPad": false,
      "dpadDiagonalLockEnable": true,
      "xinputAbxyChange": false,
      "switchAbxyChange": true,
      "reportRate": 2,
      "autoSleep": 3,
      "sensorQuickMode": true,
      "stickResolution": 1,
      "animationIndex": 4
    }
  },
  "KeyProfiles": {
    "Up": {
      "key": {
        "turbo": 3,
        "mapKeys": [
          "KB_A",
          "Sel"
        ],
        "toggleOnPress": true
      }
    },
    "CRO": {
      "key": {
        "turbo": 0,
        "mapKeys": [],
        "toggleOnPress": false
      }
    },
    "L2": {
      "key": {
        "turbo": 1,
        "mapKeys": [
          "NC"
        ],
        "toggleOnPress": false
      },
      "deadzone": {
        "beginDeadzone": 1,
        "endDeadzone": 2,
        "beginAntiDeadzone": 3,
        "endAntiDeadzone": 4
      },
      "hairTrigger": {
        "enabled": true,
        "mode": 1,
        "beginRange": 10,
        "endRange": 90
      },
      "curve": {
        "type": 1,
        "curvature": 50,
        "points": [
          {
            "x": 0,
            "y": 5
          },
          {
            "x": 50,
            "y": 60
          },
          {
            "x": 100,
            "y": 100
          }
        ]
      }
    }
  },
  "TouchKeyProfiles": {},
  "Sticks": {
    "Left": {
      "rawEnabled": false,
      "deadzone": {
        "beginDeadzone": 5,
        "endDeadzone": 95,
        "beginAntiDeadzone": 0,
        "endAntiDeadzone": 100
      },
      "curve": {
        "type": 0,
        "curvature": 0,
        "points": null
      },
      "advanceMap": {
        "outputType": 3,
        "reverseHorizontal": true,
        "reverseHorizontal_Yaw": false,
        "reverseVertical": true,
        "cross": 1,
        "axisRatio": 2,
        "mouseDpi": 3,
        "wheelMapping": {
          "outline": "NC",
          "up": "Up",
          "under": "Under",
          "left": "Left",
          "right": "Right"
        },
        "stickSensitivity": 9
      }
    }
  },
  "Motion": {
    "Aim": {
      "outputTriggerRange": 1,
      "mappingType": 2,
      "orientation": 3,
      "triggerKey": "L2",
      "activateBehavior": 1,
      "deadzone": {
        "beginDeadzone": 0,
        "endDeadzone": 0,
        "beginAntiDeadzone": 0,
        "endAntiDeadzone": 0
      },
      "curve": {
        "type": 2,
        "curvature": 30,
        "points": []
      },
      "advanceMap": {
        "outputType": 3,
        "reverseHorizontal": true,
        "reverseHorizontal_Yaw": false,
        "reverseVertical": true,
        "cross": 1,
        "axisRatio": 2,
        "mouseDpi": 3,
        "wheelMapping": null,
        "stickSensitivity": 9
      }
    }
  }
})json";

}  // namespace

// Pins what a record writes before anything is set. Numbers and flags appear as 0 and false, while
// an unset identifier or BasicInfo is written as null instead of being left out. Maps start as
// empty objects.
TEST(ProfileModelJson, NewRecordsAndTheirKeys) {
    EXPECT_EQ(ProfileModel().ToJson().dump(),
              R"({"ProfileId":null,"ProfileIndex":0,"BasicInfo":null,"KeyProfiles":{},"TouchKeyProfiles":{},)"
              R"("Sticks":{},"Motion":{}})");
    // The two lists start differently: mapKeys is an empty list from the beginning, whereas the
    // points of a curve are absent and so written as null.
    EXPECT_EQ(JsonMapper::ToJson(MapKeyProfile()).dump(), R"({"turbo":0,"mapKeys":[],"toggleOnPress":false})");
    EXPECT_EQ(JsonMapper::ToJson(Curve()).dump(), R"({"type":0,"curvature":0,"points":null})");
    // The key names are compared letter by letter, so they must stay spelled exactly as here.
    EXPECT_EQ(JsonMapper::ToJson(ExtendSettings()).dump(),
              R"({"AudioReactiveMode":false,"PedestalWakeUpEn":false,"WrielessSleepTime":0})");
    // This record writes ProfileIndex before ProfileId, the reverse of ProfileModel, so the
    // expected text cannot be shared.
    EXPECT_EQ(SampleProfileModel().ToJson().dump(), R"({"ProfileIndex":0,"ProfileId":null})");
    AdvanceMap wheel;
    // An enum value is written as its number, not as its name: Wheel becomes 3.
    wheel.outputType = MapOutputType::Wheel;
    EXPECT_EQ(JsonMapper::ToJson(wheel).at("outputType"), 3);
    EXPECT_TRUE(JsonMapper::ToJson(wheel).contains("reverseHorizontal_Yaw"));
}

TEST(ProfileModelJson, ThePageProfileReadsWhateverTheCaseAndWritesInDeclaredOrder) {
    // Keys are matched without regard to case, so "PROFILEID" fills ProfileId and "sticks" fills
    // Sticks. The extraKey entries, placed at many levels with a nested list and a null inside,
    // must neither stop the parse nor show up in the output.
    ProfileModel model = JsonMapper::Parse<ProfileModel>(pageProfileText);
    // An ASSERT, because the loop below makes sense just for the three entries Up, CRO and L2.
    ASSERT_EQ(model.KeyProfiles.size(), 3u);
    std::vector<std::string> order;
    for (auto& [name, entry] : model.KeyProfiles) {
        order.push_back(name);
        // KeyProfiles holds entries of no fixed type, so after parsing each one still carries the
        // JSON it came from. As gives a null pointer if the entry holds something else, and the
        // check stops the test before it is dereferenced.
        const ordered_json* json = entry.As<ordered_json>();
        ASSERT_NE(json, nullptr) << name << " should come back as untyped JSON";
        // Each entry is replaced by a typed record, since untyped JSON knows nothing of declared
        // keys or their order. L2 needs TriggerProfile for its deadzone, hairTrigger and curve;
        // the other two have just a key part. The pointer refers to the value inside entry, which
        // is safe to read here because the new Object is complete before the assignment overwrites
        // the old one.
        entry = name == "L2" ? Object(JsonMapper::FromJson<TriggerProfile>(*json))
                             : Object(JsonMapper::FromJson<SampleKeyProfile>(*json));
    }
    // Map entries keep the order of the page. Sorting by name would give CRO, L2, Up instead.
    EXPECT_EQ(order, (std::vector<std::string>{"Up", "CRO", "L2"}));
    // Compared as text with an indent of two spaces, so the white space inside the literal counts
    // too, and it must begin and end exactly at its braces. The Ü is written as UTF-8 and not as
    // an escape, which is the default of dump.
    EXPECT_EQ(model.ToJson().dump(2), writtenProfile);
}

// The key entries are not converted to typed records here. They stay untyped JSON and are written
// as they came, which matches because the text already has the declared spelling and order.
TEST(ProfileModelJson, TheWrittenProfileReadsBackUnchanged) {
    const ProfileModel model = JsonMapper::Parse<ProfileModel>(writtenProfile);
    EXPECT_EQ(model.ToJson().dump(2), writtenProfile);
    // The way back for enums: the number 3 in the text is read as Wheel.
    EXPECT_EQ(model.Sticks.at("Left").advanceMap->outputType, MapOutputType::Wheel);
    EXPECT_FALSE(model.Sticks.at("Left").curve->points.has_value()) << "null stays absent";
    // The list is optional, so null and [] are different states and must remain so, or the round
    // trip would turn one into the other. This check is an ASSERT because the next line
    // dereferences the optional.
    ASSERT_TRUE(model.Motion.at("Aim").curve->points.has_value()) << "[] stays an empty list";
    EXPECT_TRUE(model.Motion.at("Aim").curve->points->empty());
}

// Uses the full page text on purpose: the large objects around the two values are unknown to this
// record and must be skipped, wherever they stand and however deep they are.
TEST(ProfileModelJson, SampleProfileModelTakesOnlyTheSlotAndIdentifier) {
    const SampleProfileModel sample = JsonMapper::Parse<SampleProfileModel>(pageProfileText);
    EXPECT_EQ(sample.ProfileIndex, 2);
    EXPECT_EQ(sample.ProfileId, "Profile2");
}

TEST(ProfileModelJson, AWrongValueFromThePageNamesItsKey) {
    // FAIL returns from the test and does not throw, so it cannot end up in the handler below. An
    // exception of an unrelated type is not caught here either and makes the test fail.
    try {
        JsonMapper::Parse<ProfileModel>(R"({"basicinfo":{"Motor":{"leftMotor":"strong"}}})");
        FAIL() << "a text was read as a number";
    } catch (const FormatException& error) {
        // The path uses the declared spelling, not that of the input: "basicinfo" and "Motor" are
        // reported as BasicInfo and motor. It covers all levels down to the wrong value and names
        // both the expected and the actual type.
        EXPECT_STREQ(error.what(), "JSON key 'BasicInfo.motor.leftMotor' must hold a 32-bit integer, not a string");
    }
}

TEST(ProfileModelJson, LightProfileModel) {
    // The input leaves out ProfileIndex and two of the three ExtendSettings, so the test also
    // covers defaults for keys that are absent from a record that is otherwise present.
    LightProfileModel light = JsonMapper::Parse<LightProfileModel>(
        R"({"profileid":"ProfileLight","led":{"mode":2,"animations":[{"mode":3,"color":{"h":200,"s":50.5,"l":40},)"
        R"("brightness":80,"speed":20}]},"extendsettings":{"wrielesssleeptime":5}})");
    // The color parts are floating-point numbers, so the whole numbers 200 and 40 come back as
    // 200.0 and 40.0, while Brightness and Speed stay integers. The absent keys are written with
    // their defaults, 0 and false.
    EXPECT_EQ(light.ToJson().dump(),
              R"({"ProfileId":"ProfileLight","ProfileIndex":0,"LED":{"Mode":2,"Animations":[{"Mode":3,)"
              R"("Color":{"H":200.0,"S":50.5,"L":40.0},"Brightness":80,"Speed":20}]},)"
              R"("ExtendSettings":{"AudioReactiveMode":false,"PedestalWakeUpEn":false,"WrielessSleepTime":5}})");
}
