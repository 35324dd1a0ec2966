#include "app/operations.h"

void dos_access(ProgramState&) {}
