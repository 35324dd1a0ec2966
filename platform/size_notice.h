#pragma once
// What a window smaller than the 80x25 screen shows instead of it: the size
// needed and the size there is, the way out, and under tmux why a window of
// 25 rows has only 24. Word-wrapped to the window's width.
#include <string>
#include <vector>

// UTF-8 lines, none wider than `columns`.
std::vector<std::string> size_notice(int columns, int rows, bool under_tmux);
