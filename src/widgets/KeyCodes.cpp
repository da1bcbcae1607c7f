/*
 * Converts key numbers between Qt's Qt::Key values and the program's KeyCode values, both ways. It
 * also turns Qt keyboard modifiers into ShiftState bits and back, and derives a character code
 * from a key press. Letters and digits keep their number, function keys map by their offset from
 * F1, and the remaining keys go through one shared table.
 */
#include "LumoBusiness63/widgets/KeyCodes.h"

#include <QKeyEvent>
#include <array>
#include <utility>

namespace LumoBusiness63 {

namespace {

// Both directions search this table from the top. Backtab shares Tab and Enter shares Return, so
// the reverse lookup of those codes gives Key_Tab and Key_Return.
constexpr std::array<std::pair<int, int>, 22> NamedKeys{{
    {Qt::Key_Backspace, KeyCode::Back},  {Qt::Key_Tab, KeyCode::Tab},
    {Qt::Key_Backtab, KeyCode::Tab},     {Qt::Key_Return, KeyCode::Return},
    {Qt::Key_Enter, KeyCode::Return},    {Qt::Key_Shift, KeyCode::Shift},
    {Qt::Key_Control, KeyCode::Control}, {Qt::Key_Alt, KeyCode::Menu},
    {Qt::Key_Escape, KeyCode::Escape},   {Qt::Key_Space, KeyCode::Space},
    {Qt::Key_PageUp, KeyCode::PageUp},   {Qt::Key_PageDown, KeyCode::PageDown},
    {Qt::Key_End, KeyCode::End},         {Qt::Key_Home, KeyCode::Home},
    {Qt::Key_Left, KeyCode::Left},       {Qt::Key_Up, KeyCode::Up},
    {Qt::Key_Right, KeyCode::Right},     {Qt::Key_Down, KeyCode::Down},
    {Qt::Key_Insert, KeyCode::Insert},   {Qt::Key_Delete, KeyCode::Delete},
    {Qt::Key_F1, KeyCode::F1},           {Qt::Key_F2, KeyCode::F2},
}};

// Only A to Z and 0 to 9 match; Qt has no separate numbers for lower-case letters.
bool IsLetterOrDigit(int qtKey) {
    return (qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z) || (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9);
}

}  // namespace

// For example, Key_F5 gives KeyCode::F1 + 4. A key found by no rule gives 0.
int KeyCodeOf(int qtKey) {
    // Qt numbers letters and digits by their ASCII upper-case character, as the platform does.
    if (IsLetterOrDigit(qtKey)) return qtKey;
    if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F24) return KeyCode::F1 + (qtKey - Qt::Key_F1);
    for (const auto& [qt, code] : NamedKeys)
        if (qt == qtKey) return code;
    return 0;
}

// Both 0 and any unlisted code give Qt::Key_unknown.
Qt::Key QtKeyOf(int keyCode) {
    if (IsLetterOrDigit(keyCode)) return static_cast<Qt::Key>(keyCode);
    if (keyCode >= KeyCode::F1 && keyCode < KeyCode::F1 + 24)
        return static_cast<Qt::Key>(Qt::Key_F1 + (keyCode - KeyCode::F1));
    for (const auto& [qt, code] : NamedKeys)
        if (code == keyCode) return static_cast<Qt::Key>(qt);
    return Qt::Key_unknown;
}

int ShiftStateOf(Qt::KeyboardModifiers modifiers) {
    // Each modifier sets its own bit. Meta and keypad flags are dropped.
    return (modifiers.testFlag(Qt::ShiftModifier) ? ShiftState::Shift : 0) |
           (modifiers.testFlag(Qt::ControlModifier) ? ShiftState::Ctrl : 0) |
           (modifiers.testFlag(Qt::AltModifier) ? ShiftState::Alt : 0);
}

Qt::KeyboardModifiers ModifiersOf(int shiftState) {
    Qt::KeyboardModifiers m;
    if (shiftState & ShiftState::Shift) m |= Qt::ShiftModifier;
    if (shiftState & ShiftState::Ctrl) m |= Qt::ControlModifier;
    if (shiftState & ShiftState::Alt) m |= Qt::AltModifier;
    return m;
}

// Return, Enter, Backspace, Escape and Tab get their code even when the event has no text. Any
// other key gives its text's first UTF-16 unit, or 0 when there is no text, as for an arrow key.
int KeyAsciiOf(const QKeyEvent& event) {
    switch (event.key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            return KeyCode::Return;
        case Qt::Key_Backspace:
            return KeyCode::Back;
        case Qt::Key_Escape:
            return KeyCode::Escape;
        case Qt::Key_Tab:
            return KeyCode::Tab;
        default:
            break;
    }
    const QString text = event.text();
    if (text.isEmpty()) return 0;
    return static_cast<int>(text.at(0).unicode());
}

}  // namespace LumoBusiness63
