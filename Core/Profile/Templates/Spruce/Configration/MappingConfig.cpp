/*
 * Translates page key names to key codes and back, both from a single list of pairs. The first
 * conversion turns that list into two arrays, one indexed by name and one by code; after that a
 * conversion is a range check and one array read. Text is parsed to a name and then takes the same
 * path, and the string form of a code is the name found for it. Whatever has no match comes out as
 * the no-key value instead of an error, so a caller cannot tell an unknown input from a real NC.
 */
#include "Core/Profile/Templates/Spruce/Configration/MappingConfig.h"

#include <cstddef>

namespace Dravin::Profile::Templates::Spruce::Configration {

namespace {

using B = GamepadButtons;
using K = KeyIndexes;

}  // namespace

// The only place where a pair is stated; both lookup directions are derived from it. The order of
// entries does not matter as long as names and codes are unique, since a later duplicate would
// overwrite the earlier one in the tables. The size is fixed in the declaration: too many entries
// fail to compile, but too few still compile and leave zero pairs at the end, which would give the
// button numbered 0 the code 0. Change the size together with the list.
const std::array<MappingConfig::Entry, 157> MappingConfig::Config{{
    {B::Self, K::PROFILE_INDEX_SELF},
    {B::Up, K::PROFILE_INDEX_UP},
    {B::Under, K::PROFILE_INDEX_DOWN},
    {B::Left, K::PROFILE_INDEX_LEFT},
    {B::Right, K::PROFILE_INDEX_RIGHT},
    {B::L1, K::PROFILE_INDEX_L1},
    {B::R1, K::PROFILE_INDEX_R1},
    {B::L3, K::PROFILE_INDEX_L3},
    {B::R3, K::PROFILE_INDEX_R3},
    {B::CRO, K::PROFILE_INDEX_CRO},
    {B::CIR, K::PROFILE_INDEX_CIR},
    {B::SQU, K::PROFILE_INDEX_SQU},
    {B::TRI, K::PROFILE_INDEX_TRI},
    {B::PS, K::PROFILE_INDEX_PS},
    {B::Sel, K::PROFILE_INDEX_SEL},
    {B::Sta, K::PROFILE_INDEX_STA},
    {B::Camera, K::PROFILE_INDEX_CAMERA},
    {B::FL1, K::PROFILE_INDEX_FL1},
    {B::FR1, K::PROFILE_INDEX_FR1},
    {B::L2, K::PROFILE_INDEX_L2},
    {B::R2, K::PROFILE_INDEX_R2},
    {B::LSUp, K::PROFILE_INDEX_LSTICK_UP},
    {B::LSUnder, K::PROFILE_INDEX_LSTICK_DOWN},
    {B::LSLeft, K::PROFILE_INDEX_LSTICK_LEFT},
    {B::LSRight, K::PROFILE_INDEX_LSTICK_RIGHT},
    {B::RSUp, K::PROFILE_INDEX_RSTICK_UP},
    {B::RSUnder, K::PROFILE_INDEX_RSTICK_DOWN},
    {B::RSLeft, K::PROFILE_INDEX_RSTICK_LEFT},
    {B::RSRight, K::PROFILE_INDEX_RSTICK_RIGHT},
    {B::FL2, K::PROFILE_INDEX_FL2},
    {B::FR2, K::PROFILE_INDEX_FR2},
    {B::C1, K::PROFILE_INDEX_C1},
    {B::C2, K::PROFILE_INDEX_C2},
    {B::C3, K::PROFILE_INDEX_C3},
    {B::C4, K::PROFILE_INDEX_C4},
    {B::C5, K::PROFILE_INDEX_C5},
    {B::C6, K::PROFILE_INDEX_C6},
    {B::C7, K::PROFILE_INDEX_C7},
    {B::C8, K::PROFILE_INDEX_C8},
    {B::C9, K::PROFILE_INDEX_C9},
    {B::C10, K::PROFILE_INDEX_C10},
    {B::NC, K::PROFILE_INDEX_NC},
    {B::Mute, K::PROFILE_FUN_INDEX_MUTE},
    {B::Shift, K::PROFILE_FUN_INDEX_SHIFT},
    {B::KB_ESC, K::PROFILE_KEYBOARD_INDEX_ESC},
    {B::KB_F1, K::PROFILE_KEYBOARD_INDEX_F1},
    {B::KB_F2, K::PROFILE_KEYBOARD_INDEX_F2},
    {B::KB_F3, K::PROFILE_KEYBOARD_INDEX_F3},
    {B::KB_F4, K::PROFILE_KEYBOARD_INDEX_F4},
    {B::KB_F5, K::PROFILE_KEYBOARD_INDEX_F5},
    {B::KB_F6, K::PROFILE_KEYBOARD_INDEX_F6},
    {B::KB_F7, K::PROFILE_KEYBOARD_INDEX_F7},
    {B::KB_F8, K::PROFILE_KEYBOARD_INDEX_F8},
    {B::KB_F9, K::PROFILE_KEYBOARD_INDEX_F9},
    {B::KB_F10, K::PROFILE_KEYBOARD_INDEX_F10},
    {B::KB_F11, K::PROFILE_KEYBOARD_INDEX_F11},
    {B::KB_F12, K::PROFILE_KEYBOARD_INDEX_F12},
    {B::KB_BACKQUOTE, K::PROFILE_KEYBOARD_INDEX_BACKQUOTE},
    {B::KB_1, K::PROFILE_KEYBOARD_INDEX_1},
    {B::KB_2, K::PROFILE_KEYBOARD_INDEX_2},
    {B::KB_3, K::PROFILE_KEYBOARD_INDEX_3},
    {B::KB_4, K::PROFILE_KEYBOARD_INDEX_4},
    {B::KB_5, K::PROFILE_KEYBOARD_INDEX_5},
    {B::KB_6, K::PROFILE_KEYBOARD_INDEX_6},
    {B::KB_7, K::PROFILE_KEYBOARD_INDEX_7},
    {B::KB_8, K::PROFILE_KEYBOARD_INDEX_8},
    {B::KB_9, K::PROFILE_KEYBOARD_INDEX_9},
    {B::KB_0, K::PROFILE_KEYBOARD_INDEX_0},
    {B::KB_DEC, K::PROFILE_KEYBOARD_INDEX_DEC},
    {B::KB_ADD, K::PROFILE_KEYBOARD_INDEX_ADD},
    {B::KB_BACKSPACE, K::PROFILE_KEYBOARD_INDEX_BACKSPACE},
    {B::KB_TAB, K::PROFILE_KEYBOARD_INDEX_TAB},
    {B::KB_Q, K::PROFILE_KEYBOARD_INDEX_Q},
    {B::KB_W, K::PROFILE_KEYBOARD_INDEX_W},
    {B::KB_E, K::PROFILE_KEYBOARD_INDEX_E},
    {B::KB_R, K::PROFILE_KEYBOARD_INDEX_R},
    {B::KB_T, K::PROFILE_KEYBOARD_INDEX_T},
    {B::KB_Y, K::PROFILE_KEYBOARD_INDEX_Y},
    {B::KB_U, K::PROFILE_KEYBOARD_INDEX_U},
    {B::KB_I, K::PROFILE_KEYBOARD_INDEX_I},
    {B::KB_O, K::PROFILE_KEYBOARD_INDEX_O},
    {B::KB_P, K::PROFILE_KEYBOARD_INDEX_P},
    {B::KB_LBRACKETS, K::PROFILE_KEYBOARD_INDEX_LBRACKETS},
    {B::KB_RBRACKETS, K::PROFILE_KEYBOARD_INDEX_RBRACKETS},
    {B::KB_BACKSLASH, K::PROFILE_KEYBOARD_INDEX_BACKSLASH},
    {B::KB_CAPSLOCK, K::PROFILE_KEYBOARD_INDEX_CAPSLOCK},
    {B::KB_A, K::PROFILE_KEYBOARD_INDEX_A},
    {B::KB_S, K::PROFILE_KEYBOARD_INDEX_S},
    {B::KB_D, K::PROFILE_KEYBOARD_INDEX_D},
    {B::KB_F, K::PROFILE_KEYBOARD_INDEX_F},
    {B::KB_G, K::PROFILE_KEYBOARD_INDEX_G},
    {B::KB_H, K::PROFILE_KEYBOARD_INDEX_H},
    {B::KB_J, K::PROFILE_KEYBOARD_INDEX_J},
    {B::KB_K, K::PROFILE_KEYBOARD_INDEX_K},
    {B::KB_L, K::PROFILE_KEYBOARD_INDEX_L},
    {B::KB_SEMI, K::PROFILE_KEYBOARD_INDEX_SEMI},
    {B::KB_QUOTE, K::PROFILE_KEYBOARD_INDEX_QUOTE},
    {B::KB_ENTER, K::PROFILE_KEYBOARD_INDEX_ENTER},
    {B::KB_LSHIFT, K::PROFILE_KEYBOARD_INDEX_LSHIFT},
    {B::KB_Z, K::PROFILE_KEYBOARD_INDEX_Z},
    {B::KB_X, K::PROFILE_KEYBOARD_INDEX_X},
    {B::KB_C, K::PROFILE_KEYBOARD_INDEX_C},
    {B::KB_V, K::PROFILE_KEYBOARD_INDEX_V},
    {B::KB_B, K::PROFILE_KEYBOARD_INDEX_B},
    {B::KB_N, K::PROFILE_KEYBOARD_INDEX_N},
    {B::KB_M, K::PROFILE_KEYBOARD_INDEX_M},
    {B::KB_COMMA, K::PROFILE_KEYBOARD_INDEX_COMMA},
    {B::KB_DOT, K::PROFILE_KEYBOARD_INDEX_DOT},
    {B::KB_SLASH, K::PROFILE_KEYBOARD_INDEX_SLASH},
    {B::KB_RSHIFT, K::PROFILE_KEYBOARD_INDEX_RSHIFT},
    {B::KB_LCTRL, K::PROFILE_KEYBOARD_INDEX_LCTRL},
    {B::KB_WIN, K::PROFILE_KEYBOARD_INDEX_WIN},
    {B::KB_LALT, K::PROFILE_KEYBOARD_INDEX_LALT},
    {B::KB_SPACE, K::PROFILE_KEYBOARD_INDEX_SPACE},
    {B::KB_RALT, K::PROFILE_KEYBOARD_INDEX_RALT},
    {B::KB_RCTRL, K::PROFILE_KEYBOARD_INDEX_RCTRL},
    {B::KB_NUM_INSERT, K::PROFILE_KEYBOARD_INDEX_INSERT},
    {B::KB_NUM_HOME, K::PROFILE_KEYBOARD_INDEX_HOME},
    {B::KB_NUM_PGUP, K::PROFILE_KEYBOARD_INDEX_PGUP},
    {B::KB_NUM_DELETE, K::PROFILE_KEYBOARD_INDEX_DELETE},
    {B::KB_NUM_END, K::PROFILE_KEYBOARD_INDEX_END},
    {B::KB_NUM_PGDN, K::PROFILE_KEYBOARD_INDEX_PGDN},
    {B::KB_NUM_UP, K::PROFILE_KEYBOARD_INDEX_UP},
    {B::KB_NUM_DOWN, K::PROFILE_KEYBOARD_INDEX_DOWN},
    {B::KB_NUM_LEFT, K::PROFILE_KEYBOARD_INDEX_LEFT},
    {B::KB_NUM_RIGHT, K::PROFILE_KEYBOARD_INDEX_RIGHT},
    {B::KB_NUM_LOCK, K::PROFILE_KEYBOARD_INDEX_NUM_LOCK},
    {B::KB_NUM_DIV, K::PROFILE_KEYBOARD_INDEX_NUM_DIV},
    {B::KB_NUM_MUL, K::PROFILE_KEYBOARD_INDEX_NUM_MUL},
    {B::KB_NUM_DEC, K::PROFILE_KEYBOARD_INDEX_NUM_DEC},
    {B::KB_NUM_ADD, K::PROFILE_KEYBOARD_INDEX_NUM_ADD},
    {B::KB_NUM_DOT, K::PROFILE_KEYBOARD_INDEX_NUM_DOT},
    {B::KB_NUM_ENTER, K::PROFILE_KEYBOARD_INDEX_NUM_ENTER},
    {B::KB_NUM_0, K::PROFILE_KEYBOARD_INDEX_NUM_0},
    {B::KB_NUM_1, K::PROFILE_KEYBOARD_INDEX_NUM_1},
    {B::KB_NUM_2, K::PROFILE_KEYBOARD_INDEX_NUM_2},
    {B::KB_NUM_3, K::PROFILE_KEYBOARD_INDEX_NUM_3},
    {B::KB_NUM_4, K::PROFILE_KEYBOARD_INDEX_NUM_4},
    {B::KB_NUM_5, K::PROFILE_KEYBOARD_INDEX_NUM_5},
    {B::KB_NUM_6, K::PROFILE_KEYBOARD_INDEX_NUM_6},
    {B::KB_NUM_7, K::PROFILE_KEYBOARD_INDEX_NUM_7},
    {B::KB_NUM_8, K::PROFILE_KEYBOARD_INDEX_NUM_8},
    {B::KB_NUM_9, K::PROFILE_KEYBOARD_INDEX_NUM_9},
    {B::KB_NUM_PLAY, K::PROFILE_KEYBOARD_INDEX_PLAY},
    {B::KB_NUM_STOP, K::PROFILE_KEYBOARD_INDEX_STOP},
    {B::KB_NUM_NEXT, K::PROFILE_KEYBOARD_INDEX_NEXT},
    {B::KB_NUM_PREV, K::PROFILE_KEYBOARD_INDEX_PREV},
    {B::KB_NUM_MUTE, K::PROFILE_KEYBOARD_INDEX_VOL_MUTE},
    {B::KB_NUM_VOL_UP, K::PROFILE_KEYBOARD_INDEX_VOL_UP},
    {B::KB_NUM_VOL_DOWN, K::PROFILE_KEYBOARD_INDEX_VOL_DOWN},
    {B::MS_LEFT_CLICK, K::PROFILE_MOUSE_INDEX_LEFT_CLICK},
    {B::MS_MID_CLICK, K::PROFILE_MOUSE_INDEX_MID_CLICK},
    {B::MS_RIGHT_CLICK, K::PROFILE_MOUSE_INDEX_RIGHT_CLICK},
    {B::MS_BUTTON4, K::PROFILE_MOUSE_INDEX_BUTTON4},
    {B::MS_BUTTON5, K::PROFILE_MOUSE_INDEX_BUTTON5},
    {B::MS_WHEEL_UP, K::PROFILE_MOUSE_INDEX_WHEEL_UP},
    {B::MS_WHEEL_DOWN, K::PROFILE_MOUSE_INDEX_WHEEL_DOWN},
}};

namespace {

// C10 is taken as the highest button value that can have a code. An entry in Config for a button
// above it would be written past the end of codeOf, so this bound has to grow with any such entry.
constexpr std::size_t buttonCount = static_cast<std::size_t>(B::C10) + 1;
// One place for each value of a byte, 0 to 255, so that the no-key code 255 has a place of its own
// too.
constexpr std::size_t codeCount = 256;

// The two directions of Config as directly indexed arrays, which spares each conversion a search
// through 157 pairs.
struct Lookup {
    // Indexed by button value. It has gaps for names without an entry, such as DPad, and those
    // hold the no-key code.
    std::array<K, buttonCount> codeOf{};
    // Indexed by key code. Codes that no entry uses hold NC.
    std::array<B, codeCount> buttonOf{};
};

// Builds the tables on the first call and returns the same object afterwards. Initialization of a
// function-local static is thread-safe, so simultaneous first calls build it once and the others
// wait.
const Lookup& lookup() {
    static const Lookup tables = [] {
        Lookup built;
        // Both fills must come before the loop. Value-initialized elements are 0, and code 0
        // belongs to Self, so without this fill a name that has no entry would be sent as Self
        // instead of as no key.
        built.codeOf.fill(K::PROFILE_INDEX_NC);
        built.buttonOf.fill(B::NC);
        // Each pair is stored in both directions. The entry for L2 with code 19, for example, puts
        // 19 at L2's place in codeOf and L2 at place 19 in buttonOf.
        for (const auto& [button, code] : MappingConfig::Config) {
            built.codeOf[static_cast<std::size_t>(button)] = code;
            built.buttonOf[static_cast<std::size_t>(code)] = button;
        }
        // Code 0 belongs to Self, yet reads back as no key.
        built.buttonOf[static_cast<std::size_t>(K::PROFILE_INDEX_SELF)] = B::NC;
        return built;
    }();
    return tables;
}

}  // namespace

// Accepts any number cast to GamepadButtons, since the range is checked before the table is
// touched.
KeyIndexes MappingConfig::GetKeyIndex(GamepadButtons button) noexcept {
    const auto value = static_cast<std::int32_t>(button);
    // The sign is tested first because a negative value cast to size_t would turn into a huge
    // number. Names above C10 end here as well and get the same code as names with an empty place
    // in the table.
    if (value < 0 || static_cast<std::size_t>(value) >= buttonCount) return K::PROFILE_INDEX_NC;
    return lookup().codeOf[static_cast<std::size_t>(value)];
}

KeyIndexes MappingConfig::GetKeyIndex(std::string_view text) noexcept {
    // Text that does not parse becomes NC, which then converts to 255 like any other name. A
    // number that parses but lies outside the table is caught by the range check of the other
    // overload.
    return GetKeyIndex(ParseGamepadButtons(text).value_or(B::NC));
}

// The reverse of GetKeyIndex for each entry but Self.
GamepadButtons MappingConfig::GetButtonKey(KeyIndexes code) noexcept {
    const auto value = static_cast<std::int32_t>(code);
    // Codes run from 0 to 255, so 256 or -1 reads as no key instead of reaching outside the array.
    if (value < 0 || static_cast<std::size_t>(value) >= codeCount) return B::NC;
    return lookup().buttonOf[static_cast<std::size_t>(value)];
}

// Gives the text of NC for code 0, for codes without an entry and for values outside 0 to 255, so
// the result is a name in each of these cases too.
std::string MappingConfig::GetButtonKeyStr(KeyIndexes code) { return ToString(GetButtonKey(code)); }

}  // namespace Dravin::Profile::Templates::Spruce::Configration
