#pragma once

namespace plug {

// A key typed into the editor: a printable character, or one of the keys the
// value entry understands.
struct KeyInput {
  enum Key { kCharacter, kBackspace, kDelete, kEnter, kEscape, kOther };
  Key key = kOther;
  char character = 0;  // for kCharacter

  static KeyInput Character(char c) { return {kCharacter, c}; }
  static KeyInput Special(Key k) { return {k, 0}; }
};

}  // namespace plug
