/*
 * Turns an error code into the interpreter's sentence by a linear search of a small fixed table.
 * The views returned point at string literals, so callers may keep them.
 */
#include "files/dos_messages.h"

#include <array>
#include <utility>

std::string_view message_for(ErrorCode code) {
    // Two codes may share one text: a missing file and a missing path both give invalid_path, not
    // file_not_found.
    static constexpr std::array<std::pair<ErrorCode, std::string_view>, 8> failure_messages{{
        {ErrorCode::disk_full, dos_message::disk_full},
        {ErrorCode::permission_denied, dos_message::access_denied},
        {ErrorCode::disk_not_ready, dos_message::drive_not_ready},
        {ErrorCode::path_not_found, dos_message::invalid_path},
        {ErrorCode::file_not_found, dos_message::invalid_path},
        {ErrorCode::bad_file_name, dos_message::bad_file_name},
        {ErrorCode::device_unavailable, dos_message::device_not_found},
        {ErrorCode::device_io_error, dos_message::write_fault},
    }};
    for (auto [listed, message] : failure_messages)
        if (listed == code) return message;
    // A code absent from the table still gets a sentence, so callers never receive an empty view.
    return dos_message::file_access_error;
}
