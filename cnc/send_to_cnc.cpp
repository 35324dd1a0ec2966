#include "app/operations.h"

void send_to_cnc(ProgramState&) {}
