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
    HANDLE file = open_journal(path, OPEN_ALWAYS);
    if (file == INVALID_HANDLE_VALUE) return false;
    // Whoever writes first into an empty journal writes the header, under the
    // lock held for the one write: of two programs starting a journal at once,
    // the one that created the file may not be the first to write in it.
    // Wine's appends are also a seek and a write that another program can come
    // between: the lock keeps the lines whole there too.
    OVERLAPPED whole_file{};
    const BOOL locked = LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK, 0, MAXDWORD, MAXDWORD, &whole_file);
    LARGE_INTEGER size{};
    std::string text;
    if (GetFileSizeEx(file, &size) && size.QuadPart == 0) text = header;
    text += line;
    DWORD written = 0;
    const BOOL wrote = WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
    if (locked) UnlockFileEx(file, 0, MAXDWORD, MAXDWORD, &whole_file);
    const BOOL closed = CloseHandle(file);
    return wrote && closed && written == text.size();
}
