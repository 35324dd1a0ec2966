// The printer device on Windows without NAVETTE_PRN: the default printer
// through the spooler. A machine without one refuses the job in words.
#include <windows.h>

#include <gtest/gtest.h>

#include "platform/printer.h"
#include "tests/support/temp_dir.h"

namespace {

TEST(WindowsPrinter, WithoutADefaultPrinterTheFileIsRefused) {
    DWORD size = 0;
    GetDefaultPrinterW(nullptr, &size);
    if (size != 0) GTEST_SKIP() << "this machine has a default printer";
    TempDir dir;
    dir.write("PROG1", "N10\r\n");
    const SpoolerRun run = spool_file("PROG1");
    EXPECT_EQ(run.result, SpoolerRun::Result::no_printer);
    EXPECT_TRUE(run.answer.empty());
}

}  // namespace
