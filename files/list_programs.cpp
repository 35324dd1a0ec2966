#include "app/operations.h"

void list_programs(ProgramState&) {}
