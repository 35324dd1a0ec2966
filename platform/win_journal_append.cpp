#include "platform/journal_file.h"

#include <windows.h>

#include "platform/win_text.h"

namespace {

// FILE_APPEND_DATA without FILE_WRITE_DATA: every write goes to the end of the
// file as one piece, whoever else has it open, as O_APPEND does.
HANDLE open_journal(const std::string& path, DWORD disposition) {
    constexpr DWORD sharing = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
    return CreateFileW(wide_text(path).c_str(), FILE_APPEND_DATA, sharing, nullptr, disposition,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
}

}  // namespace

bool append_journal_line(const std::string& path, std::string_view header, std::string_view line) {
    std::string text;
    HANDLE file = open_journal(path, OPEN_EXISTING);
    if (file == INVALID_HANDLE_VALUE && GetLastError() == ERROR_FILE_NOT_FOUND) {
        // Exclusive creation: of two programs starting a journal at once, only
        // the one that made the file writes the header.
        file = open_journal(path, CREATE_NEW);
        if (file != INVALID_HANDLE_VALUE)
            text = header;
        else if (GetLastError() == ERROR_FILE_EXISTS)
            file = open_journal(path, OPEN_EXISTING);
    }
    if (file == INVALID_HANDLE_VALUE) return false;
    text += line;
    // Wine's appends are a seek and a write that another program can come
    // between: the lock, held for the one write, keeps the lines whole there too.
    OVERLAPPED whole_file{};
    const BOOL locked = LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK, 0, MAXDWORD, MAXDWORD, &whole_file);
    DWORD written = 0;
    const BOOL wrote = WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
    if (locked) UnlockFileEx(file, 0, MAXDWORD, MAXDWORD, &whole_file);
    const BOOL closed = CloseHandle(file);
    return wrote && closed && written == text.size();
}
