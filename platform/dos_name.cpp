#include "platform/dos_name.h"

#include <array>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <sys/stat.h>
#include <utility>

namespace {

// Windows keeps its own separator, so that the paths it is handed (and a
// child program shows) read as its own.
#ifdef _WIN32
constexpr char separator = '\\';
constexpr const char* separators = "/\\";
#else
constexpr char separator = '/';
constexpr const char* separators = "/";
#endif

bool forbidden(unsigned char c) {
    static constexpr std::string_view reserved = "*?\"<>|";
    return c < 0x20 || c == 0x7f || reserved.find(static_cast<char>(c)) != std::string_view::npos;
}

// "PROG." names the file PROG; "..", "." and "PROG.." are left alone.
void drop_final_dot(std::string& path) {
    const auto start = path.find_last_of(separators) + 1;  // npos + 1 == 0
    const auto length = path.size() - start;
    if (length >= 2 && path.back() == '.' && path[path.size() - 2] != '.') path.pop_back();
}

}  // namespace

bool has_drive(std::string_view dos_name) {
    return dos_name.size() >= 2 && std::isalpha(static_cast<unsigned char>(dos_name[0])) && dos_name[1] == ':';
}

std::string drive_directory(char letter) {
    const char upper = static_cast<char>(std::toupper(static_cast<unsigned char>(letter)));
    const std::string variable = std::string("NAVETTE_DRIVE_") + upper;
    if (const char* value = std::getenv(variable.c_str()); value != nullptr && *value != '\0') return value;
#ifdef _WIN32
    // Windows has drive letters of its own; one without a root that answers
    // (no such drive, a floppy drive without its disk) is not ready.
    const std::string root{upper, ':', separator};
    struct stat info {};
    if (::stat(root.c_str(), &info) != 0) throw Failure{ErrorCode::disk_not_ready};
    return root;
#else
    switch (upper) {
    case 'A': return "/media/floppy0";
    case 'B': return "/media/floppy1";
    case 'C': return "/";
    default: throw Failure{ErrorCode::disk_not_ready};
    }
#endif
}

std::string host_path(std::string_view dos_name) {
    if (dos_name.empty()) throw Failure{ErrorCode::bad_file_name_or_number};
    for (unsigned char c : dos_name)
        if (forbidden(c)) throw Failure{ErrorCode::bad_file_name};

    std::string rest;
    std::string prefix;
    if (has_drive(dos_name)) {
        prefix = drive_directory(dos_name[0]);
        dos_name.remove_prefix(2);
    }
    rest.reserve(dos_name.size());
    for (char c : dos_name) rest.push_back(c == '\\' || c == '/' ? separator : c);
    drop_final_dot(rest);

    if (prefix.empty()) return rest;
    // A name on a drive is taken from the root of the drive's directory.
    const auto first = rest.find_first_not_of(separators);
    rest.erase(0, first == std::string::npos ? rest.size() : first);
    if (prefix.back() != separator) prefix.push_back(separator);
    // A drive's root keeps its separator: "A:" alone is the drive's current directory.
    const bool drive_root = prefix.size() == 3 && prefix[1] == ':';
    return rest.empty() && prefix.size() > 1 && !drive_root ? prefix.substr(0, prefix.size() - 1) : prefix + rest;
}

ErrorCode error_code_for_errno(int error_number) {
    static constexpr std::pair<int, ErrorCode> table[] = {
        {ENOENT, ErrorCode::file_not_found},
        {ENOTDIR, ErrorCode::path_not_found},
        {EACCES, ErrorCode::permission_denied},
        {EPERM, ErrorCode::permission_denied},
        {EROFS, ErrorCode::permission_denied},
        {ENOSPC, ErrorCode::disk_full},
#ifdef EDQUOT
        {EDQUOT, ErrorCode::disk_full},
#endif
        {EFBIG, ErrorCode::disk_full},
        {EISDIR, ErrorCode::path_file_access_error},
        {ENAMETOOLONG, ErrorCode::bad_file_name},
        {EMFILE, ErrorCode::too_many_files},
        {ENFILE, ErrorCode::too_many_files},
        {ENOMEM, ErrorCode::out_of_memory},
        {EIO, ErrorCode::device_io_error},
    };
    for (auto [number, code] : table)
        if (number == error_number) return code;
    return ErrorCode::path_file_access_error;
}

ErrorCode error_code_for_path(int error_number, const std::string& path) {
    if (error_number != ENOENT) return error_code_for_errno(error_number);
    const auto slash = path.find_last_of(separators);
    if (slash == std::string::npos) return ErrorCode::file_not_found;
    const std::string directory = slash == 0 ? path.substr(0, 1) : path.substr(0, slash);
    struct stat info {};
    const bool there = ::stat(directory.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
    return there ? ErrorCode::file_not_found : ErrorCode::path_not_found;
}
