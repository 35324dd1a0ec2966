/*
 * Gives up the open file, if any, then the channel.
 */
#include "app/program_state.h"

void ProgramState::close_everything() {
    file.reset();
    channel.close_channel(true);
}
