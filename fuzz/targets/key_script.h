#pragma once
// Keys decoded from fuzz bytes, so that every kind of key reaches the line
// editor: 0x00 s is the extended key of scan code s, 0x01 a b c is the code
// point a·65536 + b·256 + c (modulo the Unicode range), any other byte is the
// character of that value (Enter, Ctrl+C, Escape, Tab, Backspace, control
// codes, printable and accented characters). A sequence cut short by the end
// of the bytes gives no key.
#include <string_view>
#include <vector>

#include "platform/key.h"

std::vector<Key> key_script(std::string_view bytes);
