#include "console/sdl/sdl_keys.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>

#include "support/case_name.h"

namespace spectro {

void PrintTo(const TranslatedKey& key, std::ostream* out) {
  *out << "{action " << static_cast<int>(key.action) << ", codes";
  for (std::size_t i = 0; i < key.count; ++i)
    *out << ' ' << static_cast<int>(key.codes[i]);
  *out << '}';
}

namespace {

constexpr std::uint16_t kNone = KMOD_NONE;
constexpr std::uint16_t kShift = KMOD_LSHIFT;
constexpr std::uint16_t kRightShift = KMOD_RSHIFT;
constexpr std::uint16_t kCtrl = KMOD_LCTRL;
constexpr std::uint16_t kRightCtrl = KMOD_RCTRL;
constexpr std::uint16_t kAlt = KMOD_LALT;
constexpr std::uint16_t kRightAlt = KMOD_RALT;
constexpr std::uint16_t kAltGr = KMOD_MODE;
constexpr std::uint16_t kNumLock = KMOD_NUM;

// SDL names the keys of other layouts by their character: é on a French keyboard.
constexpr SDL_Keycode kEAcute = 0xE9;

constexpr TranslatedKey Char(std::uint8_t code) { return {KeyAction::Queue, 1, {code, 0}}; }
constexpr TranslatedKey Ext(std::uint8_t scan) { return {KeyAction::Queue, 2, {0, scan}}; }
constexpr TranslatedKey kText{KeyAction::AwaitText, 0, {}};
constexpr TranslatedKey kNothing{KeyAction::Ignore, 0, {}};
constexpr TranslatedKey kSaveScreen{KeyAction::SaveScreen, 0, {}};
constexpr TranslatedKey kFullScreen{KeyAction::ToggleFullScreen, 0, {}};

struct KeyCase {
  const char* name;
  SDL_Keycode key;
  std::uint16_t modifiers;
  TranslatedKey expected;
};

class TranslateKeyTest : public ::testing::TestWithParam<KeyCase> {};

TEST_P(TranslateKeyTest, GivesThePcKeyboardCodes) {
  const KeyCase& c = GetParam();
  EXPECT_EQ(TranslateKey(c.key, c.modifiers), c.expected);
}

// The codes as the PC keyboard delivers them.
INSTANTIATE_TEST_SUITE_P(
    FunctionKeys, TranslateKeyTest,
    ::testing::Values(
        KeyCase{"F1", SDLK_F1, kNone, Ext(0x3B)}, KeyCase{"F10", SDLK_F10, kNone, Ext(0x44)},
        KeyCase{"F11", SDLK_F11, kNone, Ext(0x85)}, KeyCase{"F12", SDLK_F12, kNone, Ext(0x86)},
        KeyCase{"ShiftF1", SDLK_F1, kShift, Ext(0x54)},
        KeyCase{"RightShiftF10", SDLK_F10, kRightShift, Ext(0x5D)},
        KeyCase{"ShiftF11", SDLK_F11, kShift, Ext(0x87)},
        KeyCase{"ShiftF12", SDLK_F12, kShift, Ext(0x88)},
        KeyCase{"CtrlF1", SDLK_F1, kCtrl, Ext(0x5E)},
        KeyCase{"RightCtrlF10", SDLK_F10, kRightCtrl, Ext(0x67)},
        KeyCase{"CtrlF11", SDLK_F11, kCtrl, Ext(0x89)},
        KeyCase{"CtrlF12", SDLK_F12, kCtrl, Ext(0x8A)}, KeyCase{"AltF1", SDLK_F1, kAlt, Ext(0x68)},
        KeyCase{"AltF10", SDLK_F10, kAlt, Ext(0x71)}, KeyCase{"AltF11", SDLK_F11, kAlt, Ext(0x8B)},
        KeyCase{"AltF12", SDLK_F12, kAlt, Ext(0x8C)},
        KeyCase{"AltBeatsCtrl", SDLK_F1, kAlt | kCtrl, Ext(0x68)},
        KeyCase{"CtrlBeatsShift", SDLK_F1, kCtrl | kShift, Ext(0x5E)},
        KeyCase{"RightAltIsNoAlt", SDLK_F1, kRightAlt, Ext(0x3B)}),
    CaseName());

INSTANTIATE_TEST_SUITE_P(GreyKeys, TranslateKeyTest,
                         ::testing::Values(KeyCase{"Home", SDLK_HOME, kNone, Ext(0x47)},
                                           KeyCase{"Up", SDLK_UP, kNone, Ext(0x48)},
                                           KeyCase{"PgUp", SDLK_PAGEUP, kNone, Ext(0x49)},
                                           KeyCase{"Left", SDLK_LEFT, kNone, Ext(0x4B)},
                                           KeyCase{"Right", SDLK_RIGHT, kNone, Ext(0x4D)},
                                           KeyCase{"End", SDLK_END, kNone, Ext(0x4F)},
                                           KeyCase{"Down", SDLK_DOWN, kNone, Ext(0x50)},
                                           KeyCase{"PgDn", SDLK_PAGEDOWN, kNone, Ext(0x51)},
                                           KeyCase{"Ins", SDLK_INSERT, kNone, Ext(0x52)},
                                           KeyCase{"Del", SDLK_DELETE, kNone, Ext(0x53)},
                                           KeyCase{"ShiftLeftStaysLeft", SDLK_LEFT, kShift,
                                                   Ext(0x4B)},
                                           KeyCase{"CtrlLeft", SDLK_LEFT, kCtrl, Ext(0x73)},
                                           KeyCase{"CtrlRight", SDLK_RIGHT, kCtrl, Ext(0x74)},
                                           KeyCase{"CtrlEnd", SDLK_END, kCtrl, Ext(0x75)},
                                           KeyCase{"CtrlPgDn", SDLK_PAGEDOWN, kCtrl, Ext(0x76)},
                                           KeyCase{"CtrlHome", SDLK_HOME, kCtrl, Ext(0x77)},
                                           KeyCase{"CtrlPgUp", SDLK_PAGEUP, kCtrl, Ext(0x84)},
                                           KeyCase{"CtrlUp", SDLK_UP, kCtrl, Ext(0x8D)},
                                           KeyCase{"CtrlDown", SDLK_DOWN, kCtrl, Ext(0x91)},
                                           KeyCase{"CtrlIns", SDLK_INSERT, kCtrl, Ext(0x92)},
                                           KeyCase{"CtrlDel", SDLK_DELETE, kCtrl, Ext(0x93)},
                                           KeyCase{"AltHome", SDLK_HOME, kAlt, Ext(0x97)},
                                           KeyCase{"AltUp", SDLK_UP, kAlt, Ext(0x98)},
                                           KeyCase{"AltPgUp", SDLK_PAGEUP, kAlt, Ext(0x99)},
                                           KeyCase{"AltLeft", SDLK_LEFT, kAlt, Ext(0x9B)},
                                           KeyCase{"AltRight", SDLK_RIGHT, kAlt, Ext(0x9D)},
                                           KeyCase{"AltEnd", SDLK_END, kAlt, Ext(0x9F)},
                                           KeyCase{"AltDown", SDLK_DOWN, kAlt, Ext(0xA0)},
                                           KeyCase{"AltPgDn", SDLK_PAGEDOWN, kAlt, Ext(0xA1)},
                                           KeyCase{"AltIns", SDLK_INSERT, kAlt, Ext(0xA2)},
                                           KeyCase{"AltDel", SDLK_DELETE, kAlt, Ext(0xA3)}),
                         CaseName());

// The keypad's digits need NumLock or Shift, not both; otherwise they are grey keys.
INSTANTIATE_TEST_SUITE_P(
    Keypad, TranslateKeyTest,
    ::testing::Values(KeyCase{"HomeWithoutNumLock", SDLK_KP_7, kNone, Ext(0x47)},
                      KeyCase{"DelWithoutNumLock", SDLK_KP_PERIOD, kNone, Ext(0x53)},
                      KeyCase{"DigitWithNumLock", SDLK_KP_7, kNumLock, kText},
                      KeyCase{"DigitWithShift", SDLK_KP_3, kShift, kText},
                      KeyCase{"NumLockAndShiftGiveGreyKey", SDLK_KP_3, kNumLock | kShift,
                              Ext(0x51)},
                      KeyCase{"CtrlLeftDespiteNumLock", SDLK_KP_4, kCtrl | kNumLock, Ext(0x73)},
                      KeyCase{"FiveWithoutNumLock", SDLK_KP_5, kNone, kNothing},
                      KeyCase{"FiveWithNumLock", SDLK_KP_5, kNumLock, kText},
                      KeyCase{"AltKeypadGivesNothing", SDLK_KP_7, kAlt, kNothing},
                      KeyCase{"Plus", SDLK_KP_PLUS, kNone, kText},
                      KeyCase{"CtrlPlusTypesNothing", SDLK_KP_PLUS, kCtrl, kNothing},
                      KeyCase{"Enter", SDLK_KP_ENTER, kNone, Char(13)}),
    CaseName());

INSTANTIATE_TEST_SUITE_P(
    ControlKeys, TranslateKeyTest,
    ::testing::Values(KeyCase{"Enter", SDLK_RETURN, kNone, Char(13)},
                      KeyCase{"ShiftEnter", SDLK_RETURN, kShift, Char(13)},
                      KeyCase{"CtrlEnter", SDLK_RETURN, kCtrl, Char(10)},
                      KeyCase{"CtrlKeypadEnter", SDLK_KP_ENTER, kCtrl, Char(10)},
                      KeyCase{"Backspace", SDLK_BACKSPACE, kNone, Char(8)},
                      KeyCase{"CtrlBackspace", SDLK_BACKSPACE, kCtrl, Char(127)},
                      KeyCase{"AltBackspace", SDLK_BACKSPACE, kAlt, Ext(0x0E)},
                      KeyCase{"Tab", SDLK_TAB, kNone, Char(9)},
                      KeyCase{"ShiftTab", SDLK_TAB, kShift, Ext(0x0F)},
                      KeyCase{"CtrlTab", SDLK_TAB, kCtrl, Ext(0x94)},
                      KeyCase{"AltTab", SDLK_TAB, kAlt, Ext(0xA5)},
                      KeyCase{"Esc", SDLK_ESCAPE, kNone, Char(27)},
                      KeyCase{"ShiftEsc", SDLK_ESCAPE, kShift, Char(27)},
                      KeyCase{"AltEsc", SDLK_ESCAPE, kAlt, Ext(0x01)}),
    CaseName());

INSTANTIATE_TEST_SUITE_P(
    CharacterKeys, TranslateKeyTest,
    ::testing::Values(
        KeyCase{"Letter", SDLK_a, kNone, kText}, KeyCase{"ShiftedLetter", SDLK_a, kShift, kText},
        KeyCase{"Digit", SDLK_1, kNone, kText}, KeyCase{"Space", SDLK_SPACE, kNone, kText},
        KeyCase{"LetterOfAnotherLayout", kEAcute, kNone, kText},
        KeyCase{"AltLetterOfAnotherLayout", kEAcute, kAlt, kNothing},
        KeyCase{"CtrlA", SDLK_a, kCtrl, Char(1)}, KeyCase{"CtrlZ", SDLK_z, kRightCtrl, Char(26)},
        KeyCase{"CtrlShiftC", SDLK_c, kCtrl | kShift, Char(3)},
        KeyCase{"CtrlLeftBracketIsEsc", SDLK_LEFTBRACKET, kCtrl, Char(27)},
        KeyCase{"CtrlBackslash", SDLK_BACKSLASH, kCtrl, Char(28)},
        KeyCase{"CtrlRightBracket", SDLK_RIGHTBRACKET, kRightCtrl, Char(29)},
        KeyCase{"Ctrl6", SDLK_6, kCtrl, Char(30)},
        KeyCase{"CtrlShift6", SDLK_6, kCtrl | kShift, Char(30)},
        KeyCase{"CtrlMinus", SDLK_MINUS, kCtrl, Char(31)},
        KeyCase{"CtrlShiftMinus", SDLK_MINUS, kCtrl | kShift, Char(31)},
        KeyCase{"CtrlDigitHasNoCode", SDLK_1, kCtrl, kNothing},
        KeyCase{"CtrlEqualsHasNoCode", SDLK_EQUALS, kCtrl, kNothing},
        KeyCase{"CtrlLetterOfAnotherLayoutHasNoCode", kEAcute, kCtrl, kNothing},
        KeyCase{"AltLeftBracketHasNoCode", SDLK_LEFTBRACKET, kAlt, kNothing},
        KeyCase{"AltQ", SDLK_q, kAlt, Ext(0x10)}, KeyCase{"AltP", SDLK_p, kAlt, Ext(0x19)},
        KeyCase{"AltA", SDLK_a, kAlt, Ext(0x1E)}, KeyCase{"AltL", SDLK_l, kAlt, Ext(0x26)},
        KeyCase{"AltZ", SDLK_z, kAlt, Ext(0x2C)}, KeyCase{"AltM", SDLK_m, kAlt, Ext(0x32)},
        KeyCase{"AltShiftQ", SDLK_q, kAlt | kShift, Ext(0x10)},
        KeyCase{"AltCtrlA", SDLK_a, kAlt | kCtrl, Ext(0x1E)},
        KeyCase{"Alt1", SDLK_1, kAlt, Ext(0x78)}, KeyCase{"Alt9", SDLK_9, kAlt, Ext(0x80)},
        KeyCase{"Alt0", SDLK_0, kAlt, Ext(0x81)}, KeyCase{"AltMinus", SDLK_MINUS, kAlt, Ext(0x82)},
        KeyCase{"AltEquals", SDLK_EQUALS, kAlt, Ext(0x83)},
        KeyCase{"AltSemicolonHasNoCode", SDLK_SEMICOLON, kAlt, kNothing},
        KeyCase{"RightAltLetterTypes", SDLK_q, kRightAlt, kText},
        KeyCase{"AltGrLetterTypes", SDLK_e, kAltGr, kText}),
    CaseName());

INSTANTIATE_TEST_SUITE_P(
    BindingKeysAndOthers, TranslateKeyTest,
    ::testing::Values(KeyCase{"PrintScreen", SDLK_PRINTSCREEN, kNone, kSaveScreen},
                      KeyCase{"ShiftPrintScreen", SDLK_PRINTSCREEN, kShift, kSaveScreen},
                      KeyCase{"AltEnter", SDLK_RETURN, kAlt, kFullScreen},
                      KeyCase{"AltKeypadEnter", SDLK_KP_ENTER, kAlt, kFullScreen},
                      KeyCase{"RightAltEnterIsEnter", SDLK_RETURN, kRightAlt, Char(13)},
                      KeyCase{"ShiftAlone", SDLK_LSHIFT, kShift, kNothing},
                      KeyCase{"LeftAltAlone", SDLK_LALT, kAlt, kNothing},
                      KeyCase{"CapsLock", SDLK_CAPSLOCK, kNone, kNothing},
                      KeyCase{"F13", SDLK_F13, kNone, kNothing}),
    CaseName());

}  // namespace
}  // namespace spectro
