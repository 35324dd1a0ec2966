/*
 * Both operations do nothing and leave the program's state unchanged.
 */
#include "app/operations.h"

void choose_speed(ProgramState&) {}
void choose_port(ProgramState&) {}
