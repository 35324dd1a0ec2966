#pragma once
// The system's printing, for the printer device "prn:" when NAVETTE_PRN names
// no file: the file is handed over as it is, never through a shell.
#include <string>

struct SpoolerRun {
    enum class Result {
        taken,       // the spooler has the file
        no_spooler,  // there is no spooler to hand it to (no lp)
        no_printer,  // the spooler has no default printer, or it refused the job
    };
    Result result = Result::taken;
    std::string answer;  // what the spooler said, for the operator (the first few kilobytes)
};

// Linux: the file is lp's (CUPS) one argument. Windows: the file's bytes go
// to the default printer through the spooler as raw data.
SpoolerRun spool_file(const std::string& path);
