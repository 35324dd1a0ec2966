#pragma once
// Operators type DOS names: back-slashes, drive letters, a final "." for a name
// without extension. This turns them into host paths.
#include <string>
#include <string_view>

// Throws Failure: 52 for an empty name, 64 for a character DOS names may not
// hold, 71 for a drive letter that is not mapped.
std::string host_path(std::string_view dos_name);
