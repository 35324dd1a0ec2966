#include "app/operations.h"

void capture_hardcopy(ProgramState&) {}
