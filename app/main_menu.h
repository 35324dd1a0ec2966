#pragma once
// The main screen, its fourteen entries and the menu's key loop.
#include <array>
#include <functional>
#include <string_view>

class ProgramState;

struct MenuEntry {
    int row;
    std::string_view label;  // 27 characters, shown from column 13
};

// In screen order; rows 10 and 20 hold no entry.
inline constexpr std::array<MenuEntry, 14> main_menu{{
    {6, "  LISTE DES PROGRAMMES CN  "},
    {7, "CHARG. PROG. SUR DISQUETTE "},
    {8, "STOCKAGE PROG SUR DISQUETTE"},
    {9, "       ACCES AU DOS        "},
    {11, "  EDITION D'UN PROGRAMME   "},
    {12, "  SORTIE SUR IMPRIMANTE    "},
    {13, "  HARD-COPY DIDACNUM       "},
    {14, "  RECEPTION DEPUIS UN PC   "},
    {15, "  RECEPTION DEPUIS LE DCN  "},
    {16, "  EMISSION VERS UN PC      "},
    {17, "  EMISSION VERS LE DCN     "},
    {18, "  VITESSE DE TRANSMISSION  "},
    {19, "  PORT DE COMMUNICATION    "},
    {21, "         QUITTER           "},
}};

// The operation of each entry, in the order of main_menu.
using Operation = std::function<void(ProgramState&)>;
using MenuOperations = std::array<Operation, main_menu.size()>;
MenuOperations standard_operations();

// Draws every part of the main screen over what is there (it does not clear).
void draw_main_screen(ProgramState& state);
// current_label from menu_row.
void label_for_row(ProgramState& state);
// The row that Up (step -1) or Down (step +1) leads to: rows 10 and 20 are
// skipped, and the column wraps between 6 and 21.
int row_after_move(int row, int step);

// The program's one loop: the main screen, the highlight, a key, and on Enter
// the entry's operation through the dispatcher. Ends only by ExitProgram.
[[noreturn]] void menu_loop(ProgramState& state, const MenuOperations& operations);
