#pragma once
// Failure numbers shown to the operator, and the exception that carries them to
// the one handler in force.
#include <cstdint>

enum class ErrorCode : std::uint8_t {
    illegal_function_call = 5,
    out_of_memory = 7,
    device_timeout = 24,
    out_of_paper = 27,
    bad_file_name_or_number = 52,
    file_not_found = 53,
    file_already_open = 55,
    device_io_error = 57,
    disk_full = 61,
    input_past_end = 62,
    bad_file_name = 64,
    too_many_files = 67,
    device_unavailable = 68,
    buffer_overflow = 69,
    permission_denied = 70,
    disk_not_ready = 71,
    path_file_access_error = 75,
    path_not_found = 76,
};

constexpr int number_of(ErrorCode code) { return static_cast<int>(code); }

struct Failure {
    ErrorCode code;
};

// The host's errno as the program's failure number.
ErrorCode error_code_for_errno(int error_number);
