/*
 * Translates between Qt key codes and Windows virtual-key codes, using arithmetic for the
 * contiguous runs (letters, digits, function keys) and linear searches of small constant tables
 * for the rest. The two directions are not inverses: several Qt keys may share one virtual key,
 * and the way back covers fewer codes. Naming a key builds on both, trying fixed labels first,
 * then the shared table read backwards, then the reverse translation. Zero stands for "no key"
 * throughout, so no table row may use it as a code.
 */
#include "ui/cabinet/virtualkeys.h"

#include <QKeySequence>

#include <Qt>
#include <utility>

namespace vkeys {

int syntheticKeyCode = 0;

namespace {

struct Pair {
    int qt, vk;
};

// Keys whose code is the same on and off the keypad.
constexpr Pair kKeys[] = {
    {Qt::Key_Backspace, 0x08}, {Qt::Key_Tab, 0x09},   {Qt::Key_Backtab, 0x09}, {Qt::Key_Clear, 0x0C},
    {Qt::Key_Return, 0x0D},    {Qt::Key_Enter, 0x0D}, {Qt::Key_Shift, 0x10},   {Qt::Key_Control, 0x11},
    {Qt::Key_Alt, 0x12},       {Qt::Key_AltGr, 0x12}, {Qt::Key_Pause, 0x13},   {Qt::Key_CapsLock, 0x14},
    {Qt::Key_Escape, 0x1B},    {Qt::Key_Space, 0x20}, {Qt::Key_PageUp, 0x21},  {Qt::Key_PageDown, 0x22},
    {Qt::Key_End, 0x23},       {Qt::Key_Home, 0x24},  {Qt::Key_Left, 0x25},    {Qt::Key_Up, 0x26},
    {Qt::Key_Right, 0x27},     {Qt::Key_Down, 0x28},  {Qt::Key_Print, 0x2C},   {Qt::Key_Insert, 0x2D},
    {Qt::Key_Delete, 0x2E},    {Qt::Key_Help, 0x2F},  {Qt::Key_Meta, 0x5B},    {Qt::Key_Super_L, 0x5B},
    {Qt::Key_Super_R, 0x5C},   {Qt::Key_Menu, 0x5D},  {Qt::Key_NumLock, 0x90}, {Qt::Key_ScrollLock, 0x91},
};

// Keys off the keypad: the OEM punctuation of a US keyboard, and the shifted digit row
// giving its digit's key.
constexpr Pair kMainKeys[] = {
    {Qt::Key_Semicolon, 0xBA},    {Qt::Key_Colon, 0xBA},       {Qt::Key_Equal, 0xBB},
    {Qt::Key_Plus, 0xBB},         {Qt::Key_Comma, 0xBC},       {Qt::Key_Less, 0xBC},
    {Qt::Key_Minus, 0xBD},        {Qt::Key_Underscore, 0xBD},  {Qt::Key_Period, 0xBE},
    {Qt::Key_Greater, 0xBE},      {Qt::Key_Slash, 0xBF},       {Qt::Key_Question, 0xBF},
    {Qt::Key_QuoteLeft, 0xC0},    {Qt::Key_AsciiTilde, 0xC0},  {Qt::Key_BracketLeft, 0xDB},
    {Qt::Key_BraceLeft, 0xDB},    {Qt::Key_Backslash, 0xDC},   {Qt::Key_Bar, 0xDC},
    {Qt::Key_BracketRight, 0xDD}, {Qt::Key_BraceRight, 0xDD},  {Qt::Key_Apostrophe, 0xDE},
    {Qt::Key_QuoteDbl, 0xDE},     {Qt::Key_NumberSign, 0xDE},  {Qt::Key_Exclam, 0x31},
    {Qt::Key_At, 0x32},           {Qt::Key_sterling, 0x33},    {Qt::Key_Dollar, 0x34},
    {Qt::Key_Percent, 0x35},      {Qt::Key_AsciiCircum, 0x36}, {Qt::Key_Ampersand, 0x37},
    {Qt::Key_Asterisk, 0x38},     {Qt::Key_ParenLeft, 0x39},   {Qt::Key_ParenRight, 0x30},
};

// Keys of the keypad; its digits come from the digit range below.
constexpr Pair kKeypadKeys[] = {
    {Qt::Key_Asterisk, 0x6A}, {Qt::Key_Plus, 0x6B},  {Qt::Key_Minus, 0x6D},
    {Qt::Key_Period, 0x6E},   {Qt::Key_Comma, 0x6E}, {Qt::Key_Slash, 0x6F},
};

// Takes the table by reference so that its length is deduced. The 0 for "not found" lets callers
// test the result directly in an if.
template <std::size_t N> int lookUp(const Pair (&table)[N], int key)
{
    for (const Pair& p : table)
        if (p.qt == key)
            return p.vk;
    return 0;
}

} // namespace

int fromQtKey(int key, bool keypad)
{
    if (key >= Qt::Key_A && key <= Qt::Key_Z)
        return key; // 0x41-0x5A in both
    // The digit 5 gives 0x65 on the keypad and stays 0x35 on the main row.
    if (key >= Qt::Key_0 && key <= Qt::Key_9)
        return keypad ? 0x60 + (key - Qt::Key_0) : key;
    // Both numberings run without gaps here, so F1 gives 0x70, F5 0x74 and F24 0x87.
    if (key >= Qt::Key_F1 && key <= Qt::Key_F24)
        return 0x70 + (key - Qt::Key_F1);
    // The keypad table is asked before the shared one, so an asterisk gives 0x6A here but 0x38 on
    // the main keys. Keypad keys without a row of their own, such as Enter and the arrows, fall
    // through to kKeys.
    if (keypad)
        if (const int vk = lookUp(kKeypadKeys, key))
            return vk;
    if (const int vk = lookUp(kKeys, key))
        return vk;
    // A keypad key found in neither table ends as 0 instead of borrowing the main keyboard's code:
    // an equals sign gives 0xBB off the keypad and 0 on it.
    return keypad ? 0 : lookUp(kMainKeys, key);
}

int toQtKey(int vk, bool* keypad)
{
    bool pad = false;
    int key = 0;
    if ((vk >= 0x30 && vk <= 0x39) || (vk >= 0x41 && vk <= 0x5A)) {
        key = vk; // digits and letters share their codes
    } else if (vk >= 0x60 && vk <= 0x69) {
        key = Qt::Key_0 + (vk - 0x60);
        // Needed because the main row's digits give the same Qt key; the flag alone tells 0x35
        // from 0x65.
        pad = true;
    } else if (vk >= 0x70 && vk <= 0x7B) {
        // Covers F1 to F12 only, a shorter run than fromQtKey accepts: 0x7C, its code for F13,
        // comes back as 0.
        key = Qt::Key_F1 + (vk - 0x70);
    } else {
        // Only these are typed: the others have no single Qt key to stand for them.
        static constexpr Pair kTyped[] = {
            {Qt::Key_Backspace, 0x08}, {Qt::Key_Tab, 0x09},   {Qt::Key_Return, 0x0D}, {Qt::Key_Escape, 0x1B},
            {Qt::Key_Space, 0x20},     {Qt::Key_Left, 0x25},  {Qt::Key_Up, 0x26},     {Qt::Key_Right, 0x27},
            {Qt::Key_Down, 0x28},      {Qt::Key_Equal, 0xBB}, {Qt::Key_Minus, 0xBD},
        };
        static constexpr Pair kTypedKeypad[] = {
            {Qt::Key_Asterisk, 0x6A}, {Qt::Key_Plus, 0x6B},  {Qt::Key_Minus, 0x6D},
            {Qt::Key_Period, 0x6E},   {Qt::Key_Slash, 0x6F},
        };
        for (const Pair& p : kTyped)
            if (p.vk == vk)
                key = p.qt;
        for (const Pair& p : kTypedKeypad)
            if (p.vk == vk) {
                key = p.qt;
                pad = true;
            }
    }
    // The pointer may be null, as keyNameText passes it. When it is not, it is written even for an
    // untyped code, which then gives false.
    if (keypad)
        *keypad = key != 0 && pad;
    return key;
}

QString keyNameText(int vk)
{
    if (vk >= 0x60 && vk <= 0x69)
        return QStringLiteral("Num %1").arg(vk - 0x60);
    // These labels win over Qt's own wording and the table order in kKeys: 0x0D reads "Enter"
    // although Key_Return is its first row there.
    static constexpr std::pair<int, const char*> kNames[] = {
        {0x6A, "Num *"}, {0x6B, "Num +"}, {0x6D, "Num -"}, {0x6E, "Num Del"}, {0x6F, "Num /"},
        {0x10, "Shift"}, {0x11, "Ctrl"},  {0x12, "Alt"},   {0x20, "Space"},   {0x0D, "Enter"},
        {0xBA, ";"},     {0xBB, "="},     {0xBC, ","},     {0xBD, "-"},       {0xBE, "."},
        {0xBF, "/"},     {0xC0, "'"},     {0xDB, "["},     {0xDC, "\\"},      {0xDD, "]"},
        {0xDE, "#"},
    };
    for (const auto& [code, name] : kNames)
        if (code == vk)
            return QString::fromLatin1(name);
    int key = 0;
    // The first row with the code decides, so the order of kKeys matters: 0x09 is named after
    // Key_Tab, not Key_Backtab, and 0x5B after Key_Meta.
    for (const Pair& p : kKeys)
        if (p.vk == vk) {
            key = p.qt;
            break;
        }
    // Letters, main-row digits and function keys are not in kKeys and get their Qt key here: 0x74
    // becomes Key_F5.
    if (key == 0)
        key = toQtKey(vk, nullptr);
    if (key == 0)
        return {};
    return QKeySequence(key).toString(QKeySequence::NativeText);
}

} // namespace vkeys
