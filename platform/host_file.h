#pragma once
// A host file as raw bytes, read or written block by block: the copies of the
// command interpreter move any size in constant memory and keep every byte.
#include <cstdint>
#include <string>
#include <string_view>

class HostFile {
public:
    // read_now reads only what is there: a pipe or device with nothing to
    // give reads as ended instead of holding the program.
    enum class Mode { read, read_now, write, append };

    // A host path (see host_path). Writing creates or empties, appending
    // creates or adds at the end. Throws Failure with the host's failure
    // (file_not_found, path_not_found, permission_denied, ...); a directory is
    // no file (path_file_access_error).
    static HostFile open(const std::string& path, Mode mode);

    HostFile(HostFile&& other) noexcept;
    HostFile& operator=(HostFile&& other) noexcept;
    HostFile(const HostFile&) = delete;
    HostFile& operator=(const HostFile&) = delete;
    ~HostFile();

    // Up to size bytes into block; 0 at the end of the file. Throws Failure.
    std::size_t read(char* block, std::size_t size);
    // All the bytes, or Failure (disk_full when the disk takes no more).
    void write(std::string_view bytes);
    // Throws Failure when the system reports a late write failure.
    void close();
    bool is_open() const { return fd_ >= 0; }

    std::uint64_t size() const;
    // Both names are the same file on the disk.
    bool is_same_file(const std::string& path) const;

private:
    explicit HostFile(int fd) : fd_(fd) {}
    int fd_ = -1;
};

bool is_directory(const std::string& path);
// Removes a plain file, never a device or a directory; a failure is not
// reported (used for a copy left incomplete).
void remove_plain_file(const std::string& path);
