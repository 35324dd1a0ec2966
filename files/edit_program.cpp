#include "app/operations.h"

void edit_program(ProgramState&) {}
