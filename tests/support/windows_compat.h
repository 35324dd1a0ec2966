#pragma once
// The few POSIX calls the unit tests use to arrange their fixtures, for the
// Windows build of the suite (included in every test file there).
#include <cstdlib>

inline int setenv(const char* name, const char* value, int) { return _putenv_s(name, value); }
inline int unsetenv(const char* name) { return _putenv_s(name, ""); }
// A Windows directory marked read-only still takes new files, as one that
// root writes to: the tests that need a refusal skip as they do for root.
inline int geteuid() { return 0; }
