/*
 * Stores the panel texts and shows the one that belongs to the current menu row. The panel is
 * drawn downwards from that row, stays until a key is pressed, and is then blanked over the same
 * rows. Drawing and blanking both start from state.menu_row, so it must keep its value in between.
 * The function keys are disabled before the lookup and enabled again at the end, including for a
 * row that has no panel.
 */
#include "app/help_panels.h"

#include <array>

#include "app/dialogue_steps.h"
#include "app/program_state.h"

namespace {

// Lines are padded by hand to the full panel width, since nothing in the drawing loop pads them; a
// shorter line would leave the old screen text beside it. Width is counted in characters, so an
// accented letter is one column although it takes several bytes.
constexpr std::string_view panel_6[] = {
    "   Cette option liste uniquement les   ",
    "  fichiers sans extension (ex:PROG. )  ",
    "    Au message: Chemin d'accès ?_      ",
    "entrez le chemin du répertoire à lister",
    " (ou aucun pour le répertoire courant) ",
    "  (retour par une touche quelconque)   ",
};
// A doubled backslash is one column on the screen: the last line here looks 41 characters long in
// the source but draws 39.
constexpr std::string_view panel_7[] = {
    "   Permet de copier un fichier d'une   ",
    " disquette dans le répertoire courant. ",
    "    Au message: Fichier à charger ?_   ",
    "    entrez le nom du fichier précédé   ",
    " éventuellement du chemin d'accès sans ",
    "  indiquer l'unité(ex: \\REPERT\\PROG.)  ",
};
constexpr std::string_view panel_8[] = {
    "   Permet de copier un fichier d'un    ",
    "répertoire quelconque sur une disquette",
    "  Au message: Fichier à transférer ?_  ",
    "   entrez le nom du fichier précédé    ",
    "   éventuellement du chemin d'accès    ",
    "        (ex: C:\\REPERT\\PROG.)          ",
};
constexpr std::string_view panel_9[] = {
    "    Permet de retourner au système     ",
    "   d'exploitation et d'exécuter des    ",
    "          commandes DOS                ",
    " (retour au programme en tapant EXIT)  ",
};
constexpr std::string_view panel_11[] = {
    "   Appelle l'éditeur de texte ASCII    ",
    "    Au message: Fichier à éditer ?_    ",
    "entrez le nom du fichier éventuellement",
    "      précédé du chemin d'accès        ",
    "     (ex: C:\\REPERT\\FICHIER.EXT)       ",
    " (ne rien entrer ou entrer un fichier  ",
    "  inexistant appelle l'éditeur pour la ",
    "    création d'un nouveau fichier)     ",
};
constexpr std::string_view panel_12[] = {
    "   Liste un fichier sur imprimante.    ",
    "   Au message: Fichier à imprimer ?_   ",
    "entrez le nom du fichier éventuellement",
    "      précédé du chemin d'accès        ",
    "     (ex: C:\\REPERT\\FICHIER.EXT)       ",
};
// The number of lines sets the height. These nine cover rows 13 to 21; a panel's last row, menu
// row plus lines minus one, has to stay within the 25 rows of the screen.
constexpr std::string_view panel_13[] = {
    "  Permet d'obtenir une copie d'écran   ",
    " de DIDACNUM sur imprimante parallèle, ",
    "   et de la stocker dans un fichier.   ",
    "  Au message: Fichier de stockage ?_   ",
    "  donnez un nom au fichier de stockage ",
    "  (éventuellement précédé d'un chemin  ",
    "      d'accès ex: C\\REPERT\\FICH.)      ",
    "  (la vitesse de communication NUM/PC  ",
    "     est prédéfinie à 9600 bauds)      ",
};
constexpr std::string_view panel_14[] = {
    "  Copie d'un fichier ASCII provenant   ",
    "    d'un autre PC équipé de NAVETTE    ",
    "  Au message: Fichier de stockage ?_   ",
    " donnez un nom au fichier de stockage  ",
    "  (éventuellement précédé d'un chemin  ",
    "      d'accès ex: C:\\REPERT\\PROG.)     ",
    "     (la vitesse de communication      ",
    "     est prédéfinie à 9600 bauds)      ",
};
constexpr std::string_view panel_15[] = {
    "   Copie d'un programme CN provenant   ",
    "         d'un NUM ou DIDACNUM          ",
    "  Au message: Fichier de stockage ?_   ",
    " donnez un nom au fichier de stockage  ",
    "  (éventuellement précédé d'un chemin  ",
    "      d'accès ex: C:\\REPERT\\PROG.)     ",
    " (définir une vitesse de transmission) ",
};
constexpr std::string_view panel_16[] = {
    "   Envoi d'un fichier ASCII vers un    ",
    "      autre PC équipé de NAVETTE       ",
    "  Au message: Fichier à transférer ?_  ",
    "   entrez le nom du fichier précédé    ",
    "   éventuellement du chemin d'accès    ",
    "        (ex: C:\\REPERT\\PROG.)          ",
    "     (la vitesse de communication      ",
    "     est prédéfinie à 9600 bauds)      ",
};
constexpr std::string_view panel_17[] = {
    "       Envoi d'un programme CN         ",
    "       vers un NUM ou DIDACNUM         ",
    "  Au message: Fichier à transférer ?_  ",
    "   entrez le nom du fichier précédé    ",
    "   éventuellement du chemin d'accès    ",
    "        (ex: C:\\REPERT\\PROG.)          ",
    " (définir une vitesse de transmission) ",
};
constexpr std::string_view panel_18[] = {
    "  Choix de la vitesse de transmission  ",
    "sur le port série selectionné pour les ",
    "    communications entre PC et NUM     ",
    "La barre espace fait défiler la vitesse",
    "  (300,600,1200,2400,4800,9600 bauds)  ",
};
constexpr std::string_view panel_19[] = {
    "Selection de la sortie série(RS232) sur",
    " laquelle est relié la câble de liaison",
};

// The span only refers to one of the arrays above, which live as long as the program, so no text
// is copied.
struct HelpPanel {
    int menu_row;
    std::span<const std::string_view> lines;
};

// Row 10 has no entry, so looking it up gives an empty span. The size must follow the number of
// entries: too small does not compile, too large adds an entry with row 0 and no lines.
constexpr std::array<HelpPanel, 13> help_panels{{
    {6, panel_6},
    {7, panel_7},
    {8, panel_8},
    {9, panel_9},
    {11, panel_11},
    {12, panel_12},
    {13, panel_13},
    {14, panel_14},
    {15, panel_15},
    {16, panel_16},
    {17, panel_17},
    {18, panel_18},
    {19, panel_19},
}};

constexpr int panel_column = 41;
// Used for erasing only. With a start at column 41, 39 columns end at 79 and leave column 80
// untouched. A change here needs every panel line padded again to match.
constexpr int panel_width = 39;

}  // namespace

// The result stays valid after the call because it points into static arrays.
std::span<const std::string_view> help_panel_for(int menu_row) {
    for (const HelpPanel& panel : help_panels)
        if (panel.menu_row == menu_row) return panel.lines;
    return {};
}

void show_help_panel(ProgramState& state) {
    // pause_for runs a step boundary on each turn; with the function keys active, F1 or F2 would
    // be acted on there and leave before the panel is erased.
    state.keyboard.disable_function_keys();
    const std::span<const std::string_view> lines = help_panel_for(state.menu_row);
    // A separate counter, because the erasing loop needs the starting row again.
    int row = state.menu_row;
    for (std::string_view line : lines) {
        state.screen.move_to(row++, panel_column);
        state.screen.write(line);
    }
    // With no lines there is nothing to read or erase, so the pause is skipped too and the call
    // returns without waiting for a key.
    if (!lines.empty()) {
        // Zero means no time limit. The wait ends when the count of key presses changes, so a key
        // already in the queue does not dismiss the panel.
        pause_for(state, 0);
        // The panel is drawn in whatever colours are in force, but the blanks must take the ground
        // colours to blend into the screen.
        state.screen.set_colours(black_on_cyan);
        for (std::size_t i = 0; i < lines.size(); ++i)
            clear_field(state, state.menu_row + static_cast<int>(i), panel_column, panel_width);
    }
    state.keyboard.enable_function_keys();
}
