/*
 * Prints a file by running lp on it and returns what lp wrote.
 */
#include "platform/printer.h"

#include "platform/process.h"

SpoolerRun spool_file(const std::string& path) {
    // The "--" keeps a path that starts with "-" from being taken as an option.
    const ChildRun run = run_child({"lp", "--", path}, ChildOutput::captured);
    if (run.start != ChildStart::ran) return {SpoolerRun::Result::no_spooler, {}};
    return {SpoolerRun::Result::taken, run.output};
}
