#include "app/operations.h"

void load_from_floppy(ProgramState&) {}
void store_to_floppy(ProgramState&) {}
