// The Win32 binding's key translation: virtual keys with the extended bit and
// the modifiers held, to the codes the PC keyboard delivers.
#include "console/win32/win32_keys.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>

#include "support/case_name.h"

namespace spectro {

void PrintTo(const Win32Key& key, std::ostream* out) {
  *out << "{action " << static_cast<int>(key.action) << ", codes";
  for (std::size_t i = 0; i < key.count; ++i)
    *out << ' ' << static_cast<int>(key.codes[i]);
  *out << '}';
}

namespace {

constexpr HeldModifiers kNone{};
constexpr HeldModifiers kShift{false, false, false, true};
constexpr HeldModifiers kCtrl{false, false, true, false};
constexpr HeldModifiers kAlt{true, false, false, false};
constexpr HeldModifiers kRightAlt{false, true, false, false};
constexpr HeldModifiers kAltGr{false, true, true, false};  // Windows adds the left Ctrl
constexpr HeldModifiers kAltCtrl{true, false, true, false};
constexpr HeldModifiers kCtrlShift{false, false, true, true};

constexpr Win32Key Char(std::uint8_t code) { return {Win32KeyAction::Queue, 1, {code, 0}}; }
constexpr Win32Key Ext(std::uint8_t scan) { return {Win32KeyAction::Queue, 2, {0, scan}}; }
constexpr Win32Key kCharacter{Win32KeyAction::AwaitCharacter, 0, {}};
constexpr Win32Key kNothing{Win32KeyAction::Ignore, 0, {}};
constexpr Win32Key kSystem{Win32KeyAction::System, 0, {}};
constexpr Win32Key kSaveScreen{Win32KeyAction::SaveScreen, 0, {}};
constexpr Win32Key kFullScreen{Win32KeyAction::ToggleFullScreen, 0, {}};

constexpr bool kGrey = true;     // the extended bit: the grey keys
constexpr bool kKeypad = false;  // the same virtual key from the keypad

struct KeyCase {
  const char* name;
  UINT key;
  bool extended;
  HeldModifiers held;
  Win32Key expected;
};

class TranslateVirtualKeyTest : public ::testing::TestWithParam<KeyCase> {};

TEST_P(TranslateVirtualKeyTest, GivesThePcKeyboardCodes) {
  const KeyCase& c = GetParam();
  EXPECT_EQ(TranslateVirtualKey(c.key, c.extended, c.held), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    FunctionKeys, TranslateVirtualKeyTest,
    ::testing::Values(KeyCase{"F1", VK_F1, false, kNone, Ext(0x3B)},
                      KeyCase{"F3", VK_F3, false, kNone, Ext(0x3D)},
                      KeyCase{"F10", VK_F10, false, kNone, Ext(0x44)},
                      KeyCase{"F11", VK_F11, false, kNone, Ext(0x85)},
                      KeyCase{"F12", VK_F12, false, kNone, Ext(0x86)},
                      KeyCase{"ShiftF1", VK_F1, false, kShift, Ext(0x54)},
                      KeyCase{"CtrlF10", VK_F10, false, kCtrl, Ext(0x67)},
                      KeyCase{"AltF10", VK_F10, false, kAlt, Ext(0x71)},
                      KeyCase{"AltF12", VK_F12, false, kAlt, Ext(0x8C)},
                      KeyCase{"AltF4ClosesTheWindow", VK_F4, false, kAlt, kSystem},
                      KeyCase{"AltBeatsCtrl", VK_F1, false, kAltCtrl, Ext(0x68)},
                      KeyCase{"CtrlBeatsShift", VK_F1, false, kCtrlShift, Ext(0x5E)},
                      KeyCase{"RightAltIsNoAlt", VK_F1, false, kRightAlt, Ext(0x3B)}),
    CaseName());

INSTANTIATE_TEST_SUITE_P(GreyKeys, TranslateVirtualKeyTest,
                         ::testing::Values(KeyCase{"Home", VK_HOME, kGrey, kNone, Ext(0x47)},
                                           KeyCase{"Up", VK_UP, kGrey, kNone, Ext(0x48)},
                                           KeyCase{"PgUp", VK_PRIOR, kGrey, kNone, Ext(0x49)},
                                           KeyCase{"Left", VK_LEFT, kGrey, kNone, Ext(0x4B)},
                                           KeyCase{"Right", VK_RIGHT, kGrey, kNone, Ext(0x4D)},
                                           KeyCase{"End", VK_END, kGrey, kNone, Ext(0x4F)},
                                           KeyCase{"Down", VK_DOWN, kGrey, kNone, Ext(0x50)},
                                           KeyCase{"PgDn", VK_NEXT, kGrey, kNone, Ext(0x51)},
                                           KeyCase{"Ins", VK_INSERT, kGrey, kNone, Ext(0x52)},
                                           KeyCase{"Del", VK_DELETE, kGrey, kNone, Ext(0x53)},
                                           KeyCase{"ShiftLeftStaysLeft", VK_LEFT, kGrey, kShift,
                                                   Ext(0x4B)},
                                           KeyCase{"CtrlLeft", VK_LEFT, kGrey, kCtrl, Ext(0x73)},
                                           KeyCase{"CtrlRight", VK_RIGHT, kGrey, kCtrl, Ext(0x74)},
                                           KeyCase{"CtrlHome", VK_HOME, kGrey, kCtrl, Ext(0x77)},
                                           KeyCase{"CtrlPgUp", VK_PRIOR, kGrey, kCtrl, Ext(0x84)},
                                           KeyCase{"AltLeft", VK_LEFT, kGrey, kAlt, Ext(0x9B)},
                                           KeyCase{"AltDel", VK_DELETE, kGrey, kAlt, Ext(0xA3)}),
                         CaseName());

// Windows resolves NumLock and Shift on the keypad itself: a digit comes as
// VK_NUMPADn (its character with WM_CHAR), a grey key's function as the grey
// key's virtual key without the extended bit.
INSTANTIATE_TEST_SUITE_P(
    Keypad, TranslateVirtualKeyTest,
    ::testing::Values(KeyCase{"HomeWithoutNumLock", VK_HOME, kKeypad, kNone, Ext(0x47)},
                      KeyCase{"DelWithoutNumLock", VK_DELETE, kKeypad, kNone, Ext(0x53)},
                      KeyCase{"Digit", VK_NUMPAD7, false, kNone, kCharacter},
                      KeyCase{"DecimalPoint", VK_DECIMAL, false, kNone, kCharacter},
                      KeyCase{"CtrlDigitIsCtrlGreyKey", VK_NUMPAD4, false, kCtrl, Ext(0x73)},
                      KeyCase{"FiveWithoutNumLock", VK_CLEAR, false, kNone, kNothing},
                      KeyCase{"AltKeypadGivesNothing", VK_HOME, kKeypad, kAlt, kNothing},
                      KeyCase{"AltDigitGivesNothing", VK_NUMPAD7, false, kAlt, kNothing},
                      KeyCase{"Plus", VK_ADD, false, kNone, kCharacter},
                      KeyCase{"Enter", VK_RETURN, kGrey, kNone, Char(13)}),
    CaseName());

INSTANTIATE_TEST_SUITE_P(ControlKeys, TranslateVirtualKeyTest,
                         ::testing::Values(KeyCase{"Enter", VK_RETURN, false, kNone, Char(13)},
                                           KeyCase{"CtrlEnter", VK_RETURN, false, kCtrl, Char(10)},
                                           KeyCase{"Backspace", VK_BACK, false, kNone, Char(8)},
                                           KeyCase{"CtrlBackspace", VK_BACK, false, kCtrl,
                                                   Char(127)},
                                           KeyCase{"AltBackspace", VK_BACK, false, kAlt, Ext(0x0E)},
                                           KeyCase{"Tab", VK_TAB, false, kNone, Char(9)},
                                           KeyCase{"ShiftTab", VK_TAB, false, kShift, Ext(0x0F)},
                                           KeyCase{"CtrlTab", VK_TAB, false, kCtrl, Ext(0x94)},
                                           KeyCase{"Esc", VK_ESCAPE, false, kNone, Char(27)},
                                           KeyCase{"AltEsc", VK_ESCAPE, false, kAlt, Ext(0x01)}),
                         CaseName());

INSTANTIATE_TEST_SUITE_P(
    CharacterKeys, TranslateVirtualKeyTest,
    ::testing::Values(
        KeyCase{"Letter", 'A', false, kNone, kCharacter},
        KeyCase{"ShiftedLetter", 'A', false, kShift, kCharacter},
        KeyCase{"Digit", '1', false, kNone, kCharacter},
        KeyCase{"Space", VK_SPACE, false, kNone, kCharacter},
        KeyCase{"Punctuation", VK_OEM_PERIOD, false, kNone, kCharacter},
        KeyCase{"CtrlA", 'A', false, kCtrl, Char(1)}, KeyCase{"CtrlZ", 'Z', false, kCtrl, Char(26)},
        KeyCase{"CtrlShiftC", 'C', false, kCtrlShift, Char(3)},
        KeyCase{"CtrlLeftBracketIsEsc", VK_OEM_4, false, kCtrl, Char(27)},
        KeyCase{"CtrlBackslash", VK_OEM_5, false, kCtrl, Char(28)},
        KeyCase{"CtrlRightBracket", VK_OEM_6, false, kCtrl, Char(29)},
        KeyCase{"Ctrl6", '6', false, kCtrl, Char(30)},
        KeyCase{"CtrlShift6", '6', false, kCtrlShift, Char(30)},
        KeyCase{"CtrlMinus", VK_OEM_MINUS, false, kCtrl, Char(31)},
        KeyCase{"CtrlShiftMinus", VK_OEM_MINUS, false, kCtrlShift, Char(31)},
        KeyCase{"CtrlDigitHasNoCode", '1', false, kCtrl, kNothing},
        KeyCase{"CtrlEqualsHasNoCode", VK_OEM_PLUS, false, kCtrl, kNothing},
        KeyCase{"AltGrLeftBracketTypes", VK_OEM_4, false, kAltGr, kCharacter},
        KeyCase{"AltLeftBracketHasNoCode", VK_OEM_4, false, kAlt, kNothing},
        KeyCase{"AltQ", 'Q', false, kAlt, Ext(0x10)}, KeyCase{"AltP", 'P', false, kAlt, Ext(0x19)},
        KeyCase{"AltA", 'A', false, kAlt, Ext(0x1E)}, KeyCase{"AltL", 'L', false, kAlt, Ext(0x26)},
        KeyCase{"AltZ", 'Z', false, kAlt, Ext(0x2C)}, KeyCase{"AltM", 'M', false, kAlt, Ext(0x32)},
        KeyCase{"AltCtrlA", 'A', false, kAltCtrl, Ext(0x1E)},
        KeyCase{"Alt1", '1', false, kAlt, Ext(0x78)}, KeyCase{"Alt9", '9', false, kAlt, Ext(0x80)},
        KeyCase{"Alt0", '0', false, kAlt, Ext(0x81)},
        KeyCase{"AltMinus", VK_OEM_MINUS, false, kAlt, Ext(0x82)},
        KeyCase{"AltEquals", VK_OEM_PLUS, false, kAlt, Ext(0x83)},
        KeyCase{"AltSemicolonHasNoCode", VK_OEM_1, false, kAlt, kNothing},
        KeyCase{"RightAltLetterTypes", 'Q', false, kRightAlt, kCharacter},
        KeyCase{"AltGrLetterTypes", 'Q', false, kAltGr, kCharacter}),
    CaseName());

INSTANTIATE_TEST_SUITE_P(
    BindingKeysAndOthers, TranslateVirtualKeyTest,
    ::testing::Values(KeyCase{"PrintScreen", VK_SNAPSHOT, kGrey, kNone, kSaveScreen},
                      KeyCase{"AltEnter", VK_RETURN, false, kAlt, kFullScreen},
                      KeyCase{"RightAltEnterIsEnter", VK_RETURN, false, kRightAlt, Char(13)},
                      KeyCase{"ShiftAlone", VK_SHIFT, false, kShift, kNothing},
                      KeyCase{"AltAlone", VK_MENU, false, kAlt, kNothing},
                      KeyCase{"CapsLock", VK_CAPITAL, false, kNone, kNothing},
                      KeyCase{"F13", VK_F13, false, kNone, kNothing}),
    CaseName());

}  // namespace
}  // namespace spectro
