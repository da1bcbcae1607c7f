#pragma once

#include <Qt>

class QKeyEvent;

namespace LumoBusiness63 {

//! Key codes as the windows' key handlers receive them (the platform's virtual-key numbers).
namespace KeyCode {
inline constexpr int Back = 8;
inline constexpr int Tab = 9;
inline constexpr int Return = 13;
inline constexpr int Shift = 16;
inline constexpr int Control = 17;
inline constexpr int Menu = 18;
inline constexpr int Escape = 27;
inline constexpr int Space = 32;
inline constexpr int PageUp = 33;
inline constexpr int PageDown = 34;
inline constexpr int End = 35;
inline constexpr int Home = 36;
inline constexpr int Left = 37;
inline constexpr int Up = 38;
inline constexpr int Right = 39;
inline constexpr int Down = 40;
inline constexpr int Insert = 45;
inline constexpr int Delete = 46;
inline constexpr int F1 = 112;
inline constexpr int F2 = 113;
}  // namespace KeyCode

//! Shift-state bits of the key handlers.
namespace ShiftState {
inline constexpr int Shift = 1;
inline constexpr int Ctrl = 2;
inline constexpr int Alt = 4;
}  // namespace ShiftState

//! The platform's key code of a Qt key: letters and digits by their upper-case character, the
//! named keys by their number; 0 for a key without one.
int KeyCodeOf(int qtKey);
//! The Qt key of a platform key code; Qt::Key_unknown when there is none.
Qt::Key QtKeyOf(int keyCode);
int ShiftStateOf(Qt::KeyboardModifiers modifiers);
Qt::KeyboardModifiers ModifiersOf(int shiftState);
//! The character code a key press delivers (Enter 13, Backspace 8, Esc 27, letters as typed);
//! 0 for a key that types nothing.
int KeyAsciiOf(const QKeyEvent& event);

}  // namespace LumoBusiness63
