#pragma once
// The help panel of each menu entry: lines of 39 characters at column 41, one
// per screen row from the entry's own row down.
#include <span>
#include <string_view>

class ProgramState;

// Empty for a row without a panel (the quit entry).
std::span<const std::string_view> help_panel_for(int menu_row);

// The panel of menu_row until a key (left in the queue for the menu), with F1
// and F2 as ordinary keys meanwhile; then the panel is erased in 0/11.
void show_help_panel(ProgramState& state);
