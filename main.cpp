#include <cstdio>
#include <cstring>
#include <exception>
#include <string>
#include <string_view>

#include "app/program.h"
#include "app/program_state.h"
#include "platform/error_code.h"
#include "platform/journal_file.h"
#include "platform/keyboard.h"
#include "platform/outcome.h"
#include "platform/serial_port_list.h"
#include "platform/text_screen.h"
#ifdef _WIN32
#include "platform/win_com_ports.h"
#include "platform/win_console.h"
#include "platform/win_events.h"
#else
#include "platform/posix_serial_ports.h"
#include "platform/real_events.h"
#include "platform/signals.h"
#include "platform/terminal_backend.h"
#include "platform/terminal_charset.h"
#endif

namespace {

constexpr const char* usage = "usage: navette [--help | --version | --ports]\n";

constexpr const char* help_text =
    "usage: navette [--help | --version | --ports]\n"
    "\n"
    "NAVETTE: transferts de programmes C.N. par liaison série, en plein écran.\n"
    "Sans argument, le programme démarre sur son menu ; il lit et écrit\n"
    "config.dat dans le répertoire courant.\n"
    "\n"
    "  --help     affiche cette aide\n"
    "  --version  affiche la version\n"
    "  --ports    liste les ports série de la machine et ceux de COM1 et COM2\n"
    "\n"
    "Environnement : NAVETTE_COM1, NAVETTE_COM2 (ports série), NAVETTE_DRIVE_A,\n"
    "NAVETTE_DRIVE_B, ... (lecteurs), NAVETTE_PRN (imprimante), NAVETTE_JOURNAL\n"
    "(journal des transferts, navette.log par défaut ; vide : aucun), COMSPEC,\n"
    "SHELL, VISUAL, EDITOR.\n"
    "\n"
    "Un port est un périphérique (/dev/ttyUSB0) ou un port réseau :\n"
    "rfc2217://HÔTE:PORT (RFC 2217) ou tcp://HÔTE:PORT (TCP brut) ; HÔTE est\n"
    "un nom, une adresse IPv4 ou une adresse IPv6 entre crochets.\n"
    "\n"
    "Le mode d'emploi : man navette (en français si LANG est fr_*, sinon en anglais).\n";

// The program's own texts (UTF-8) as the terminal shows them: in the
// locale's charset, as the screen is.
void write_text(std::string_view text, std::FILE* to) {
#ifdef _WIN32
    std::fputs(std::string{text}.c_str(), to);
#else
    std::fputs(in_charset(text, locale_charset()).c_str(), to);
#endif
}

// The program on the real machine. Everything it takes (the terminal, the
// port, the files) is given back as the objects go out of scope, before the
// exit status reaches the caller.
int run_navette() {
#ifdef _WIN32
    TextScreen screen;
    Keyboard keyboard;
    ConsoleBackend terminal{screen};  // the console's modes now, restored on every way out
    ConsoleEvents events{keyboard, terminal};
    ComPorts ports{events, keyboard};
#else
    SignalWatch signals;  // before the terminal, so that ncurses leaves the signals to us
    TextScreen screen;
    Keyboard keyboard;
    TerminalBackend terminal{screen, locale_charset()};  // raw now, restored on every way out
    RealEvents events{keyboard, terminal, signals};
    PosixSerialPorts ports{events, keyboard};
#endif
    ProgramState state{screen, keyboard, events, terminal, ports};
    state.journal.path = journal_path_from_environment();
    state.journal.ports = {com_device_path(1), com_device_path(2)};
    try {
        run_program(state);
    } catch (const ExitProgram& exit) {
#ifdef _WIN32
        // The operator's quit ends on a screen cleared in the colours in force.
        if (exit.status == 0) terminal.clear_on_leave();
#endif
        return exit.status;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 2 && std::strcmp(argv[1], "--help") == 0) {
        write_text(help_text, stdout);
        return 0;
    }
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
        std::printf("navette %s\n", NAVETTE_VERSION);
        return 0;
    }
    if (argc == 2 && std::strcmp(argv[1], "--ports") == 0) {
        write_text(describe_serial_ports(DeviceTree{}, com_device_path(1), com_device_path(2)), stdout);
        return 0;
    }
    if (argc > 1) {
        std::fprintf(stderr, "navette: unknown argument '%s'\n%s", argv[1], usage);
        return 2;
    }
    try {
        return run_navette();
    } catch (const Failure& failure) {
        std::fprintf(stderr, "navette : erreur %d\n", static_cast<int>(failure.code));
    } catch (const std::exception& error) {
        write_text(std::string{"navette : "} + error.what() + "\n", stderr);
    }
    return 1;
}
