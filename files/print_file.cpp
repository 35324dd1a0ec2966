#include "app/operations.h"

void print_file(ProgramState&) {}
