/*
 * Turns a scenario's JSON into checked controller descriptions, or throws a ScenarioError that
 * leads with the path of the offending member, such as "controllers[0].faults.busy". Load reads
 * and parses the file and passes the document to Parse, which reads the controllers one by one and
 * then checks the indexes between them once their number is known. Objects are read through an
 * ObjectReader, which notes the keys asked for; its Finish has to come after the last of them,
 * since it refuses whatever was not asked for. An optional member that is absent leaves its
 * target's default in place.
 */
#include "Simulator/Controllers/Scenario.h"

#include "Platform/Accessory/D4XDevice.h"
#include "Simulator/Controllers/ControllerModel.h"
#include "Simulator/Controllers/ProfileMemory.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <memory>

namespace Dravin::Simulator::Controllers {

namespace {

using nlohmann::json;

[[noreturn]] void fail(const std::string& where, const std::string& why) { throw ScenarioError(where + ": " + why); }

// Far above any scenario's size; an index past the scenario's controllers is refused later.
constexpr std::uint64_t maxControllerIndex = 0xFFFF;

// Reads the members of one object, refusing members it does not know.
class ObjectReader {
public:
    ObjectReader(const json& value, std::string where) : value_(value), where_(std::move(where)) {
        // Without this a list or a number would pass as an object with no members, since a lookup
        // by key finds nothing in it.
        if (!value_.is_object()) fail(where_, "expected an object");
    }

    void Bool(const char* key, bool& target) {
        if (const auto* v = take(key)) {
            if (!v->is_boolean()) fail(at(key), "expected true or false");
            target = v->get<bool>();
        }
    }

    // Returns whether the member was there; if not, `target` keeps its value. `maximum` has to fit
    // `Unsigned`, because the cast down relies on that bound alone.
    template <typename Unsigned>
    bool Number(const char* key, Unsigned& target, std::uint64_t maximum) {
        const auto* v = take(key);
        if (!v) return false;
        if (!v->is_number()) fail(at(key), "expected a number");
        // The JSON parser stores whole numbers without a sign as unsigned, so 5 passes while -1
        // and 5.0 are refused here.
        if (!v->is_number_unsigned()) fail(at(key), "expected a whole number of 0 or more");
        const auto n = v->get<std::uint64_t>();
        if (n > maximum) fail(at(key), "expected a number up to " + std::to_string(maximum));
        target = static_cast<Unsigned>(n);
        return true;
    }

    void Milliseconds(const char* key, std::chrono::milliseconds& target) {
        std::uint32_t ms = 0;
        // One day at most: 86,400,000 ms, which fits the 32 bits of `ms`.
        if (Number(key, ms, 24u * 3600 * 1000)) target = std::chrono::milliseconds{ms};
    }

    // Gives `target` a value only when the member exists, so a time of 0 stays distinct from no
    // time at all.
    void Milliseconds(const char* key, std::optional<std::chrono::milliseconds>& target) {
        std::chrono::milliseconds ms{};
        if (has(key)) {
            Milliseconds(key, ms);
            target = ms;
        }
    }

    bool Text(const char* key, std::string& target) {
        const auto* v = take(key);
        if (!v) return false;
        if (!v->is_string()) fail(at(key), "expected a text");
        target = v->get<std::string>();
        return true;
    }

    // At least one byte in hexadecimal, two digits each, spaces between bytes allowed ("03 02").
    bool Hex(const char* key, std::vector<std::uint8_t>& target) {
        std::string text;
        if (!Text(key, text)) return false;
        target.clear();
        std::size_t i = 0;
        // "03 02" and "0302" both give the bytes 3 and 2. "3 2" is refused, because a digit has to
        // be followed at once by its second one.
        while (i < text.size()) {
            if (text[i] == ' ') {
                ++i;
                continue;
            }
            if (i + 1 >= text.size() || !std::isxdigit(static_cast<unsigned char>(text[i])) ||
                !std::isxdigit(static_cast<unsigned char>(text[i + 1]))) {
                fail(at(key), "expected bytes as pairs of hexadecimal digits, such as \"03 02\"");
            }
            // Both characters were checked to be hexadecimal digits, so the conversion cannot
            // throw.
            target.push_back(static_cast<std::uint8_t>(std::stoul(text.substr(i, 2), nullptr, 16)));
            i += 2;
        }
        // Reached by an empty text and by one of spaces only. Callers rely on it: readFaults looks
        // at the first byte without a test.
        if (target.empty()) fail(at(key), "expected at least one byte");
        return true;
    }

    // For members that are themselves objects or lists, or that may have more than one type. Null
    // means absent; the key counts as read either way.
    const json* Take(const char* key) { return take(key); }
    std::string At(const char* key) const { return at(key); }

    // Call after reading every known member.
    void Finish() const {
        for (const auto& [key, value] : value_.items()) {
            // Turns a misspelt optional member into an error instead of a silently kept default.
            if (std::find(read_.begin(), read_.end(), key) == read_.end()) fail(at(key.c_str()), "unknown member");
        }
    }

private:
    bool has(const char* key) const { return value_.contains(key); }
    const json* take(const char* key) {
        // Noted even when the member is absent; a key asked for twice is just listed twice, which
        // Finish does not mind.
        read_.emplace_back(key);
        const auto found = value_.find(key);
        return found == value_.end() ? nullptr : &*found;
    }
    std::string at(const char* key) const { return where_ + "." + key; }

    // Held by reference, so the JSON value has to outlive the reader.
    const json& value_;
    std::string where_;
    std::vector<std::string> read_;
};

// The digits are hexadecimal, so "0A1f" passes; "123" and "12345" fail by their length.
void checkDigits(const std::string& where, const std::string& digits, bool mayBeEmpty) {
    const bool hex =
        std::all_of(digits.begin(), digits.end(), [](char c) { return std::isxdigit(static_cast<unsigned char>(c)); });
    if (!hex || (digits.size() != 4 && !(mayBeEmpty && digits.empty()))) {
        fail(where, mayBeEmpty ? "expected four digits or nothing" : "expected four digits");
    }
}

// Finishes the reader itself, so the caller must have read any other members before the call.
ControllerFaults readFaults(ObjectReader& faults, const std::string& where) {
    ControllerFaults f;
    faults.Milliseconds("answerDelay", f.AnswerDelay);
    faults.Bool("answerTwice", f.AnswerTwice);
    faults.Milliseconds("repeatAfter", f.RepeatAfter);
    faults.Bool("neverAnswer", f.NeverAnswer);
    faults.Bool("busy", f.Busy);
    faults.Number("answerLength", f.AnswerLength, 64);
    std::string sendFails;
    if (faults.Text("sendFails", sendFails)) {
        static const std::map<std::string, SendFailure> kinds{{"none", SendFailure::None},
                                                              {"notConnected", SendFailure::NotConnected},
                                                              {"invalidHandle", SendFailure::InvalidHandle},
                                                              {"other", SendFailure::Other}};
        const auto found = kinds.find(sendFails);
        if (found == kinds.end()) fail(where + ".sendFails", "expected none, notConnected, invalidHandle or other");
        f.SendFails = found->second;
    }
    faults.Bool("versionReadFails", f.VersionReadFails);
    if (faults.Hex("overlongAnswerTo", f.OverlongAnswerTo)) {
        const auto& read = f.OverlongAnswerTo;
        // The first byte decides which kind of message this is; only the two reads are accepted.
        if (read.front() != 0x04 && read.front() != 0x10) {
            fail(where + ".overlongAnswerTo", "expected the bytes a read (04 or 10) begins with");
        }
        if (read.size() > Platform::Accessory::D4XDevice::MessageLength) {
            fail(where + ".overlongAnswerTo",
                 fmt::format("expected at most {} bytes", Platform::Accessory::D4XDevice::MessageLength));
        }
    }
    faults.Finish();
    return f;
}

// Starts from fresh views, so the list replaces a controller's default views instead of adding to
// them. A name given twice changes nothing.
Platform::Accessory::GameControllerViews readViews(const json& value, const std::string& where) {
    if (!value.is_array()) fail(where, "expected a list of Gamepad, RacingWheel, ArcadeStick or FlightStick");
    Platform::Accessory::GameControllerViews views;
    for (std::size_t i = 0; i < value.size(); ++i) {
        const auto& name = value[i];
        const std::string at = where + "[" + std::to_string(i) + "]";
        if (!name.is_string()) fail(at, "expected a text");
        const auto text = name.get<std::string>();
        if (text == "Gamepad") {
            views.Gamepad = true;
        } else if (text == "RacingWheel") {
            views.RacingWheel = true;
        } else if (text == "ArcadeStick") {
            views.ArcadeStick = true;
        } else if (text == "FlightStick") {
            views.FlightStick = true;
        } else {
            fail(at, "expected Gamepad, RacingWheel, ArcadeStick or FlightStick");
        }
    }
    return views;
}

MemoryEdit readEdit(const json& value, const std::string& where, const ControllerModel& model) {
    ObjectReader reader(value, where);
    MemoryEdit edit;
    // The three members are required, so the default slot and offset of a MemoryEdit never stand
    // in for a forgotten one.
    if (!reader.Number("slot", edit.Slot, 0xFF)) fail(where + ".slot", "missing");
    if (!reader.Number("offset", edit.Offset, 0xFFFF)) fail(where + ".offset", "missing");
    if (!reader.Hex("bytes", edit.Bytes)) fail(where + ".bytes", "missing");
    reader.Finish();
    // Builds a temporary memory for the model, so the edit is held against the same slots and
    // lengths a ProfileMemory of that model has. A slot it lacks has length 0.
    const auto slotLength = ProfileMemory(model).SlotLength(edit.Slot);
    if (slotLength == 0) fail(where + ".slot", fmt::format("{} has no slot {}", model.Name, edit.Slot));
    // The sum is made in std::size_t, so an offset near 0xFFFF cannot wrap. An edit may end
    // exactly at the slot's end: in a slot of 64 bytes, 4 bytes fit at offset 60 but not at 61.
    if (edit.Offset + edit.Bytes.size() > slotLength) {
        fail(where + ".bytes", fmt::format("run past the end of slot {} ({} bytes)", edit.Slot, slotLength));
    }
    return edit;
}

std::vector<ReceivedStep> readReceivedSteps(const json& value, const std::string& where, const ControllerModel& model) {
    if (!value.is_array()) fail(where, "expected a list");
    std::vector<ReceivedStep> steps;
    for (std::size_t i = 0; i < value.size(); ++i) {
        const std::string at = where + "[" + std::to_string(i) + "]";
        ObjectReader reader(value[i], at);
        ReceivedStep step;
        if (!reader.Hex("message", step.Message)) fail(at + ".message", "missing");
        if (step.Message.size() > Platform::Accessory::D4XDevice::MessageLength) {
            fail(at + ".message",
                 fmt::format("expected at most {} bytes", Platform::Accessory::D4XDevice::MessageLength));
        }
        reader.Milliseconds("delay", step.Delay);
        const auto* edit = reader.Take("edit");
        // Presence is what counts, not the value: a select of 0 is still a selection. Exactly one
        // of the two has to be given.
        const bool selects = reader.Number("select", step.Select, 0xFF);
        if (edit && selects) fail(at, "expected edit or select, not both");
        if (!edit && !selects) fail(at, "expected edit or select");
        if (edit) step.Edit = readEdit(*edit, at + ".edit", model);
        reader.Finish();
        steps.push_back(std::move(step));
    }
    return steps;
}

// Reads the members first and compares them with each other at the end, so the order in which the
// JSON lists them does not matter.
ScenarioController readController(const json& value, const std::string& where) {
    ObjectReader reader(value, where);
    ScenarioController c;
    if (!reader.Text("model", c.Model)) fail(where + ".model", "missing");
    const ControllerModel* model = nullptr;
    try {
        model = &FindControllerModel(c.Model);
    } catch (const std::invalid_argument& e) {
        // `fail` does not return, so `model` points to a model from here on; the edits in
        // onReceived are checked against it.
        fail(where + ".model", e.what());
    }
    std::uint16_t productId = 0;
    // Read through a local so that the controller's own value is set only when the member is
    // there.
    if (reader.Number("productId", productId, 0xFFFF)) c.ProductId = productId;
    std::string digits;
    if (reader.Text("firmware", digits)) {
        checkDigits(where + ".firmware", digits, false);
        c.FirmwareDigits = digits;
    }
    if (reader.Text("dongle", c.DongleDigits)) checkDigits(where + ".dongle", c.DongleDigits, true);
    reader.Number("hardwareMinor", c.HardwareMinor, 0xFFFF);
    if (const auto* views = reader.Take("views")) c.Views = readViews(*views, reader.At("views"));
    // Either a number or the text "unpaced". Any other type goes on to Number, which refuses it.
    const auto* inputRate = reader.Take("inputRate");
    if (inputRate && inputRate->is_string()) {
        if (*inputRate != "unpaced") fail(reader.At("inputRate"), "expected a number up to 1000 or \"unpaced\"");
        c.UnpacedInput = true;
    } else {
        reader.Number("inputRate", c.InputRate, 1000);
    }
    reader.Bool("oldFirmwareReports", c.OldFirmwareReports);
    reader.Bool("answerHeartbeats", c.AnswerHeartbeats);
    reader.Bool("noticeAfterSwitch", c.NoticeAfterSwitch);
    reader.Milliseconds("plugAt", c.PlugAt);
    reader.Milliseconds("unplugAt", c.UnplugAt);
    reader.Milliseconds("replugAt", c.ReplugAt);
    // Shared by both members below; each is stored only when its own read succeeds, so the first
    // value cannot leak into the second.
    std::size_t index = 0;
    if (reader.Number("plugAtResetOf", index, maxControllerIndex)) c.PlugAtResetOf = index;
    if (reader.Number("replugAtResetOf", index, maxControllerIndex)) c.ReplugAtResetOf = index;
    reader.Bool("keylessBoot", c.KeylessBoot);
    reader.Bool("bootMode", c.BootMode);
    reader.Milliseconds("resetDowntime", c.ResetDowntime);
    reader.Bool("xinputMode", c.XInputMode);
    reader.Milliseconds("xinputAt", c.XInputAt);
    reader.Bool("xinputSwitchFails", c.XInputSwitchFails);
    std::uint16_t xinputProductId = 0;
    if (reader.Number("xinputProductId", xinputProductId, 0xFFFF)) c.XInputProductId = xinputProductId;
    if (const auto* faults = reader.Take("faults")) {
        ObjectReader faultReader(*faults, reader.At("faults"));
        c.Faults = readFaults(faultReader, reader.At("faults"));
    }
    if (const auto* steps = reader.Take("onReceived"))
        c.OnReceived = readReceivedSteps(*steps, reader.At("onReceived"), *model);
    reader.Finish();
    // Equal times are accepted here and for replugAt; only an earlier one is refused.
    if (c.UnplugAt && *c.UnplugAt < c.PlugAt) fail(where + ".unplugAt", "comes before plugAt");
    if (c.ReplugAt && (!c.UnplugAt || *c.ReplugAt < *c.UnplugAt))
        fail(where + ".replugAt", "needs an earlier unplugAt");
    if (c.XInputAt && c.XInputMode) fail(where + ".xinputAt", "cannot switch a controller plugged in XInput mode");
    // Stricter than the checks above: with plugAt 1000, an xinputAt of 1000 is refused and 1001 is
    // accepted.
    if (c.XInputAt && *c.XInputAt <= c.PlugAt) fail(where + ".xinputAt", "needs to come after plugAt");
    if (c.XInputSwitchFails && !c.XInputAt) fail(where + ".xinputSwitchFails", "needs an xinputAt");
    // Asks the JSON itself, so a plugAt written out with its default value counts as given too.
    if (c.PlugAtResetOf && value.contains("plugAt")) fail(where + ".plugAtResetOf", "cannot be given with plugAt");
    return c;
}

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

[[noreturn]] void failToRead(const std::filesystem::path& file) {
    // Saved before the strings are built, since that may change errno. For the same reason callers
    // come here straight after the failed call.
    const int error = errno;
    fail(file.string(), std::string("cannot be read: ") + std::strerror(error));
}

// All of `file`. Not through a stream: a stream opens a folder, and its first read then
// throws from inside the JSON reader.
std::string readAll(const std::filesystem::path& file) {
    const std::unique_ptr<std::FILE, FileCloser> in(std::fopen(file.c_str(), "rb"));
    if (!in) failToRead(file);
    std::string text;
    std::array<char, 64 * 1024> buffer;
    while (const auto n = std::fread(buffer.data(), 1, buffer.size(), in.get())) text.append(buffer.data(), n);
    // fread returns 0 at the end of the file and on an error alike; only this tells them apart, so
    // a partly read file is not taken for a whole one.
    if (std::ferror(in.get())) failToRead(file);
    return text;
}

// The other controller `index` names, by its member `key` of controller `self`.
void checkOtherController(const std::optional<std::size_t>& index, const char* key, std::size_t self,
                          std::size_t count) {
    // An absent index is fine. Of two controllers, the first can name only index 1 and the second
    // only index 0.
    if (!index) return;
    const auto where = fmt::format("controllers[{}].{}", self, key);
    if (*index == self) fail(where, "cannot be the controller's own index");
    if (*index >= count) fail(where, fmt::format("expected the index of another controller, below {}", count));
}

}  // namespace

Scenario Scenario::Parse(const json& document) {
    ObjectReader reader(document, "scenario");
    Scenario scenario;
    const auto* controllers = reader.Take("controllers");
    if (!controllers || !controllers->is_array()) fail("controllers", "expected a list");
    // Refused before any controller is read, so an oversized list costs no further work.
    if (controllers->size() > MaxControllers) {
        fail("controllers", fmt::format("expected at most {} controllers", MaxControllers));
    }
    for (std::size_t i = 0; i < controllers->size(); ++i) {
        scenario.Controllers.push_back(readController((*controllers)[i], "controllers[" + std::to_string(i) + "]"));
    }
    // A second pass, because a controller may name one that comes later in the list, and the count
    // is known only now.
    for (std::size_t i = 0; i < scenario.Controllers.size(); ++i) {
        const auto& c = scenario.Controllers[i];
        checkOtherController(c.PlugAtResetOf, "plugAtResetOf", i, scenario.Controllers.size());
        checkOtherController(c.ReplugAtResetOf, "replugAtResetOf", i, scenario.Controllers.size());
    }
    std::string from;
    if (reader.Text("from", from)) {
        if (from != "start" && from != "listening") fail("from", "expected start or listening");
        scenario.FromListening = from == "listening";
    }
    reader.Finish();
    return scenario;
}

Scenario Scenario::Load(const std::filesystem::path& file) {
    const auto text = readAll(file);
    json document;
    try {
        // Only the parsing is guarded: a ScenarioError from Parse below already carries the path
        // of its member and passes through unchanged.
        document = json::parse(text);
    } catch (const json::parse_error& e) {
        fail(file.string(), std::string("not JSON: ") + e.what());
    }
    return Parse(document);
}

}  // namespace Dravin::Simulator::Controllers
