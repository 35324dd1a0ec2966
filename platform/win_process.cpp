/*
 * Finds programs on disk and runs them as child processes, waiting for each to end. run_child()
 * resolves the first argument through find_program(), starts exactly that file, and either lets
 * the child use the console or captures its output through a pipe. A start that fails comes back
 * as a ChildStart value in the result rather than as an exception.
 */
#include "platform/process.h"

#include <windows.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>

#include "platform/win_events.h"
#include "platform/win_text.h"
#include "platform/windows_arguments.h"

namespace {

// Output kept from a captured child; the rest is read and dropped, so that a
// chatty child can neither block on a full pipe nor fill our memory.
constexpr std::size_t kept_output = 4096;

// Only programs are started: a batch file would be run by cmd.exe, which
// reads its command line by rules of its own, so that an argument could run
// commands of its own.
constexpr const char* program_extensions[] = {".exe", ".com"};

bool is_file(const std::string& path) {
    const DWORD attributes = GetFileAttributesW(wide_text(path).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

std::string lower(std::string text) {
    // Through unsigned char, since tolower() is undefined for the negative values a char above 127
    // can have.
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

bool has_program_extension(const std::string& name) {
    const std::string lowered = lower(name);
    return std::any_of(std::begin(program_extensions), std::end(program_extensions),
                       [&](const char* extension) { return lowered.ends_with(extension); });
}

// The program a path stands for: itself when it names a program, otherwise
// the path with a program's extension added.
std::optional<std::string> program_at(const std::string& path) {
    // A name that already ends in .exe or .com gets no second extension. Any other ending is
    // treated as part of the name: "run.bat" is looked for as "run.bat.exe", then "run.bat.com".
    if (has_program_extension(path)) return is_file(path) ? std::optional(path) : std::nullopt;
    for (const char* extension : program_extensions)
        if (is_file(path + extension)) return path + extension;
    return std::nullopt;
}

ChildStart start_of(DWORD error) {
    switch (error) {
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
    case ERROR_COMMITMENT_LIMIT: return ChildStart::out_of_memory;
    case ERROR_NO_SYSTEM_RESOURCES:
    case ERROR_MAX_THRDS_REACHED: return ChildStart::out_of_processes;
    default: return ChildStart::unusable;
    }
}

// Holds handles and closes them on the way out.
class Handles {
public:
    Handles() = default;
    ~Handles() {
        for (HANDLE handle : handles_)
            if (handle != nullptr && handle != INVALID_HANDLE_VALUE) CloseHandle(handle);
    }
    Handles(const Handles&) = delete;
    Handles& operator=(const Handles&) = delete;
    HANDLE keep(HANDLE handle) {
        handles_.push_back(handle);
        return handle;
    }
    // Closes a handle before the others and forgets it, so that the destructor doesn't close it a
    // second time.
    void close(HANDLE handle) {
        auto it = std::find(handles_.begin(), handles_.end(), handle);
        if (it == handles_.end()) return;
        CloseHandle(*it);
        handles_.erase(it);
    }

private:
    std::vector<HANDLE> handles_;
};

std::string read_until_closed(HANDLE pipe) {
    std::string kept;
    char block[4096];
    DWORD count = 0;
    // ReadFile fails once the last writing handle is closed and the pipe is empty, which is the
    // normal end.
    while (ReadFile(pipe, block, sizeof block, &count, nullptr) && count > 0) {
        // Never negative, as no more than the room is added: with 4000 bytes kept, a block of 300
        // adds 96. After that the room is 0 and blocks are read only to be dropped.
        const auto room = kept_output - kept.size();
        kept.append(block, std::min<std::size_t>(room, count));
    }
    return kept;
}

}  // namespace

std::optional<std::string> find_program(std::string_view name) {
    if (name.empty()) return std::nullopt;
    const std::string given(name);
    // A name with a directory or a drive in it is taken as it stands; PATH is not searched.
    if (given.find_first_of("\\/:") != std::string::npos) return program_at(given);
    const char* search = std::getenv("PATH");
    std::string_view directories = search != nullptr ? search : "";
    for (;;) {
        const auto semicolon = directories.find(';');
        std::string directory(directories.substr(0, semicolon));
        // Empty entries, as in "C:\a;;C:\b", are skipped: without a directory the name would be
        // looked for in the current one.
        if (!directory.empty()) {
            if (directory.back() != '\\' && directory.back() != '/') directory.push_back('\\');
            if (auto program = program_at(directory + given)) return program;
        }
        if (semicolon == std::string_view::npos) return std::nullopt;
        directories.remove_prefix(semicolon + 1);
    }
}

std::vector<std::string> fallback_editors() { return {"notepad.exe"}; }

ChildRun run_child(const std::vector<std::string>& arguments, ChildOutput output) {
    ChildRun run;
    const auto program = arguments.empty() ? std::nullopt : find_program(arguments.front());
    if (!program) {
        run.start = ChildStart::unusable;
        return run;
    }
    // The child sees the first argument as it was given, while the file to start is passed
    // separately below, so Windows makes no search of its own.
    std::wstring command_line = wide_text(windows_command_line(arguments));
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    Handles handles;
    HANDLE output_read = nullptr;
    if (output == ChildOutput::captured) {
        // Handles made with these attributes can be inherited, which the child needs to use them
        // as its standard handles.
        SECURITY_ATTRIBUTES inherited{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
        HANDLE output_write = nullptr;
        if (!CreatePipe(&output_read, &output_write, &inherited, 0)) {
            run.start = start_of(GetLastError());
            return run;
        }
        handles.keep(output_read);
        handles.keep(output_write);
        // The child has no use for the reading end; a copy there would keep the pipe open for
        // reading after ours is closed.
        SetHandleInformation(output_read, HANDLE_FLAG_INHERIT, 0);
        startup.dwFlags = STARTF_USESTDHANDLES;
        constexpr DWORD shared = FILE_SHARE_READ | FILE_SHARE_WRITE;
        // A captured child that reads its input gets the end of the file at once instead of taking
        // keys from the console.
        startup.hStdInput =
            handles.keep(CreateFileW(L"NUL", GENERIC_READ, shared, &inherited, OPEN_EXISTING, 0, nullptr));
        startup.hStdOutput = output_write;
        startup.hStdError = output_write;
    }
    PROCESS_INFORMATION child{};
    const BOOL inherit = output == ChildOutput::captured ? TRUE : FALSE;
    std::optional<ConsoleKeysToChild> keys;
    // Made before the child starts and kept until this function returns, so it covers the whole
    // wait.
    if (output == ChildOutput::terminal) keys.emplace();
    if (!CreateProcessW(wide_text(*program).c_str(), command_line.data(), nullptr, nullptr, inherit,
                        0, nullptr, nullptr, &startup, &child)) {
        run.start = start_of(GetLastError());
        return run;
    }
    handles.keep(child.hThread);
    handles.keep(child.hProcess);
    if (output == ChildOutput::captured) {
        // Our copy of the writing end goes, so that the pipe ends with the child.
        handles.close(startup.hStdOutput);
        // Read before the wait: a child blocked on a full pipe would never end, and the wait would
        // never return.
        run.output = read_until_closed(output_read);
    }
    WaitForSingleObject(child.hProcess, INFINITE);
    return run;
}
