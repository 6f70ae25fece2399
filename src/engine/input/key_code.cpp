/*
 * Translates between key codes and their names through fixed tables. Digits, letters and function
 * keys lie in unbroken runs of codes and index a table directly, while the remaining keys are
 * searched for in a list. KeyFromName tries the codes that have names and compares texts exactly,
 * upper and lower case included.
 */
#include "engine/input/key_code.h"

#include <string>

namespace engine {
namespace {

struct Named {
    KeyCode key;
    const char* name;
};

// KeyFromName tries a fixed set of codes, so a key added here outside that set would have a name
// but not be found by it.
constexpr Named kNamed[] = {
    {KeyCode::Backspace, "Backspace"},
    {KeyCode::Tab, "Tab"},
    {KeyCode::Return, "Return"},
    {KeyCode::Escape, "Escape"},
    {KeyCode::Space, "Space"},
    {KeyCode::Delete, "Delete"},
    {KeyCode::UpArrow, "UpArrow"},
    {KeyCode::DownArrow, "DownArrow"},
    {KeyCode::RightArrow, "RightArrow"},
    {KeyCode::LeftArrow, "LeftArrow"},
    {KeyCode::RightShift, "RightShift"},
    {KeyCode::LeftShift, "LeftShift"},
    {KeyCode::RightControl, "RightControl"},
    {KeyCode::LeftControl, "LeftControl"},
    {KeyCode::RightAlt, "RightAlt"},
    {KeyCode::LeftAlt, "LeftAlt"},
};

const char* const kAlpha[] = {"Alpha0", "Alpha1", "Alpha2", "Alpha3", "Alpha4",
                              "Alpha5", "Alpha6", "Alpha7", "Alpha8", "Alpha9"};
const char* const kLetters[] = {"A", "B", "C", "D", "E", "F", "G", "H", "I", "J", "K", "L", "M",
                                "N", "O", "P", "Q", "R", "S", "T", "U", "V", "W", "X", "Y", "Z"};
const char* const kFunction[] = {"F1", "F2", "F3", "F4", "F5", "F6", "F7", "F8", "F9", "F10", "F11", "F12"};

}  // namespace

const char* KeyName(KeyCode key) {
    const int code = static_cast<int>(key);
    // The offset into the run picks the name: code 99 gives kLetters[2], "C", and code 284 gives
    // kFunction[2], "F3".
    if (code >= 48 && code <= 57) return kAlpha[code - 48];
    if (code >= 97 && code <= 122) return kLetters[code - 97];
    if (code >= 282 && code <= 293) return kFunction[code - 282];
    for (const Named& n : kNamed) {
        if (n.key == key) return n.name;
    }
    return "None";
}

KeyCode KeyFromName(std::string_view name) {
    for (int code : {8, 9, 13, 27, 32, 127}) {
        if (name == KeyName(static_cast<KeyCode>(code))) return static_cast<KeyCode>(code);
    }
    for (int code = 48; code <= 57; ++code)
        if (name == kAlpha[code - 48]) return static_cast<KeyCode>(code);
    for (int code = 97; code <= 122; ++code)
        if (name == kLetters[code - 97]) return static_cast<KeyCode>(code);
    for (int code = 273; code <= 308; ++code) {
        // Codes in this range without a name also read as "None", so that text must not match one
        // of them.
        if (name == KeyName(static_cast<KeyCode>(code)) && name != "None") return static_cast<KeyCode>(code);
    }
    return KeyCode::None;
}

}  // namespace engine
