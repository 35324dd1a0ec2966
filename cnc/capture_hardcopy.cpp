#include <string>

#include "app/dialogue_steps.h"
#include "app/operations.h"
#include "app/program_state.h"
#include "app/transfer_journal.h"
#include "files/command_shell.h"

namespace {

// A DIDACNUM screen copy is always this long: 97 blocks of 256 bytes, then 88.
constexpr int full_blocks = 97;
constexpr std::size_t block_size = 256;
constexpr std::size_t last_block_size = 88;
// ESC "@" CR: initialises the printer the copy is printed on.
constexpr char printer_reset[] = "\x1b@\r";

// The printer data comes at 9600 bit/s on 8 bits, whatever speed the CNC
// transfers use; binary mode, so that every byte value is data.
std::string hardcopy_line_settings(const CommSettings& settings) {
    return settings.port_name + ":9600,n,8,1,rb16384,rs,cs100,cd100,ds100";
}

void show_progress(ProgramState& state) {
    state.screen.set_colours(white_on_black);
    state.screen.move_to(23, 1);
    state.screen.write("           STOCKAGE HARD-COPY SUR DISQUE EN COURS : PATIENTEZ S.V.P !           ");
}

// O prints, N returns at once; other keys are read and dropped.
bool print_wanted(ProgramState& state) {
    state.screen.move_to(23, 1);
    state.screen.write("                             IMPRIMER O/N ?                                  ");
    for (;;) {
        const Key key = next_key(state);
        if (key.is('o') || key.is('O')) return true;
        if (key.is('n') || key.is('N')) return false;
    }
}

}  // namespace

void capture_hardcopy(ProgramState& state) {
    ask_storage_name(state, 13);
    // The overwrite question, where it was asked, does not stay for the transfer.
    clear_to_ground_then_white_on_black(state, 14, 45, 30);

    state.error_trap.arm(Handler::general);
    begin_transfer(state, hardcopy_line_settings(state.settings));
    open_transfer_file(state, DiskFile::Mode::write);
    wait_for_t(state, 23, 16, "TAPER SUR  T  ET LANCER LA HARD-COPY SUR LE DIDACNUM");
    clear_to_ground_then_white_on_black(state, 23, 1, 78);

    state.channel.open_serial(hardcopy_line_settings(state.settings), Direction::input);
    std::string data;
    for (int block_count = 0; block_count < full_blocks; ++block_count) {
        data = state.channel.read_bytes(block_size);
        // F1 leaves with the blocks stored before this one.
        step_boundary(state.keyboard);
        state.file->write_text(data);
        show_progress(state);
    }
    data = state.channel.read_bytes(last_block_size);
    step_boundary(state.keyboard);
    data += printer_reset;
    state.file->write_line(data);
    state.file->close();
    state.file.reset();

    // What the controller sent beyond the copy never reaches the file.
    while (const std::size_t waiting = state.channel.bytes_waiting()) state.channel.read_bytes(waiting);
    state.channel.close_channel();
    // The printing that may follow is no transfer.
    end_transfer(state);

    if (!print_wanted(state)) {
        finish_operation(state, Pause::none);
        return;
    }
    wait_for_t(state, 23, 1, "               METTEZ L'IMPRIMANTE EN SERVICE ET TAPEZ SUR T                 ");
    run_command(state, "copy " + state.file_name + " prn:");
    finish_operation(state, Pause::one_second);
}
