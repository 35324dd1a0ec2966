#include <cstdio>
#include <cstring>

namespace {

constexpr const char* usage = "usage: navette [--help | --version]\n";

constexpr const char* help_text =
    "usage: navette [--help | --version]\n"
    "\n"
    "NAVETTE: transferts de programmes C.N. par liaison série, en plein écran.\n"
    "Sans argument, le programme démarre sur son menu ; il lit et écrit\n"
    "config.dat dans le répertoire courant.\n"
    "\n"
    "  --help     affiche cette aide\n"
    "  --version  affiche la version\n"
    "\n"
    "Environnement : NAVETTE_COM1, NAVETTE_COM2 (ports série), NAVETTE_DRIVE_A,\n"
    "NAVETTE_DRIVE_B, ... (lecteurs), NAVETTE_PRN (imprimante), COMSPEC, SHELL,\n"
    "VISUAL, EDITOR.\n";

}  // namespace

int main(int argc, char** argv) {
    if (argc == 2 && std::strcmp(argv[1], "--help") == 0) {
        std::fputs(help_text, stdout);
        return 0;
    }
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
        std::printf("navette %s\n", NAVETTE_VERSION);
        return 0;
    }
    if (argc > 1) {
        std::fprintf(stderr, "navette: unknown argument '%s'\n%s", argv[1], usage);
        return 2;
    }
    return 0;
}
