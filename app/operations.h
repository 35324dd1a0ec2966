#pragma once
// The operations of the main menu: no arguments but the program state, no result.

class ProgramState;

void list_programs(ProgramState& state);     // files/
void load_from_floppy(ProgramState& state);  // files/
void store_to_floppy(ProgramState& state);   // files/
void dos_access(ProgramState& state);        // files/
void edit_program(ProgramState& state);      // files/
void print_file(ProgramState& state);        // files/
void capture_hardcopy(ProgramState& state);  // cnc/
void receive_from_pc(ProgramState& state);   // pclink/
void receive_from_cnc(ProgramState& state);  // cnc/
void send_to_pc(ProgramState& state);        // pclink/
void send_to_cnc(ProgramState& state);       // cnc/
void choose_speed(ProgramState& state);      // app/
void choose_port(ProgramState& state);       // app/
void confirm_quit(ProgramState& state);      // app/
