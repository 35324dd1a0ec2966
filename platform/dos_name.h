#pragma once
// Operators type DOS names: back-slashes, drive letters, a final "." for a name
// without extension. This turns them into host paths.
#include <string>
#include <string_view>

#include "platform/error_code.h"

// Throws Failure: bad_file_name_or_number for an empty name, bad_file_name for
// a character DOS names may not hold, disk_not_ready for a drive letter that
// is not mapped.
std::string host_path(std::string_view dos_name);

// The directory a drive letter stands for: NAVETTE_DRIVE_<letter> when set,
// otherwise A: /media/floppy0, B: /media/floppy1, C: /. Throws disk_not_ready
// for a letter that is not mapped.
std::string drive_directory(char letter);

// True when the name begins with a drive letter and ":".
bool has_drive(std::string_view dos_name);

// The failure of a host call on path: as error_code_for_errno, except that a
// missing file whose directory is missing as well is "path not found".
ErrorCode error_code_for_path(int error_number, const std::string& path);
