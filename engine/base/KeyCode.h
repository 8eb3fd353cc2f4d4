#pragma once
// The engine's key codes, whatever the keyboard or device that sent them.
#include <string>

namespace engine {

enum class KeyCode {
  Unknown = 0,
  Back,
  Menu,
  Enter,
  Space,
  Tab,
  Backspace,
  Delete,
  Left,
  Right,
  Up,
  Down,
  Home,
  End,
  PageUp,
  PageDown,
  Shift,
  Ctrl,
  Alt,
  F1, F2, F3, F4, F5, F6, F7, F8, F9, F10, F11, F12,
  Num0, Num1, Num2, Num3, Num4, Num5, Num6, Num7, Num8, Num9,
  A, B, C, D, E, F, G, H, I, J, K, L, M, N, O, P, Q, R, S, T, U, V, W, X, Y, Z,
};

// "back", "enter", "left", "f5", "0", "a", ...; "unknown" for Unknown.
const char* keyName(KeyCode code);
// The inverse of keyName; Unknown for any other text.
KeyCode keyFromName(const std::string& name);

}  // namespace engine
