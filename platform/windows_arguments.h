#pragma once
// The command line of a Windows child program. Windows hands a child one
// string, which the child's C runtime cuts back into arguments; each argument
// is quoted so that it comes back exactly as given, blanks, quotes and
// back-slashes included.
#include <string>
#include <vector>

// arguments[0] is the program: quoted when it holds a blank, never escaped
// (a Windows file name cannot hold a quote). The rest follow the C runtime's
// rules: back-slashes are plain unless they come before a quote.
std::string windows_command_line(const std::vector<std::string>& arguments);
