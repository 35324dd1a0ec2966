#pragma once
// The general handler's report of a failure on rows 22 and 23.
#include <string_view>

#include "platform/error_code.h"

class ProgramState;

// The advice shown after the number; it depends on the code alone.
std::string_view advice_for(ErrorCode code);

// The number and the advice in 4/7, 3 seconds or a key (left in the queue),
// then a cleared screen with every file and the channel closed. F1 or F2 in the
// pause end the report by their own way (Abandon, ShowHelp).
void report_failure(ProgramState& state, ErrorCode code);
