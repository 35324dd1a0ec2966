#include "app/operations.h"

void receive_from_cnc(ProgramState&) {}
