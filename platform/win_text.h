#pragma once
// The program's texts are UTF-8; Windows' own calls take UTF-16.
#include <string>
#include <string_view>

std::wstring wide_text(std::string_view utf8);
std::string utf8_text(std::wstring_view wide);
