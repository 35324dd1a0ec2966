/*
 * Sends a file to the default printer as one raw spooler job. spool_file() finds the printer's
 * name, opens it, starts a document and copies the file in blocks of 16384 bytes until the file
 * ends or a write fails. No default printer, a printer that won't open and a failed write all give
 * the same no_printer result.
 */
#include "platform/printer.h"

#include <windows.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/host_file.h"
#include "platform/win_text.h"

namespace {

// Holds the printer until the job is done, whatever way it ends.
class PrinterHandle {
public:
    // The name is taken by value because OpenPrinterW wants a pointer to writable text.
    explicit PrinterHandle(std::wstring name) {
        if (!OpenPrinterW(name.data(), &handle_, nullptr)) handle_ = nullptr;
    }
    ~PrinterHandle() {
        if (handle_ != nullptr) ClosePrinter(handle_);
    }
    PrinterHandle(const PrinterHandle&) = delete;
    PrinterHandle& operator=(const PrinterHandle&) = delete;
    HANDLE get() const { return handle_; }

private:
    HANDLE handle_ = nullptr;
};

std::optional<std::wstring> default_printer() {
    DWORD size = 0;
    // With no buffer the call only reports the size needed; a size still 0 means there is no
    // default printer.
    GetDefaultPrinterW(nullptr, &size);
    if (size == 0) return std::nullopt;
    std::wstring name(size, L'\0');
    if (!GetDefaultPrinterW(name.data(), &size)) return std::nullopt;
    // The size counts the closing null: a name of 5 characters gives 6, and the string is cut back
    // to 5.
    name.resize(size > 0 ? size - 1 : 0);
    return name;
}

}  // namespace

SpoolerRun spool_file(const std::string& path) {
    const SpoolerRun refused{SpoolerRun::Result::no_printer, {}};
    const auto name = default_printer();
    if (!name) return refused;
    PrinterHandle printer(*name);
    if (printer.get() == nullptr) return refused;
    // Raw: the bytes reach the printer as the file holds them, its control
    // codes included, as they would through a DOS printer port.
    std::wstring title = wide_text(path);
    std::wstring raw = L"RAW";
    DOC_INFO_1W document{title.data(), nullptr, raw.data()};
    if (StartDocPrinterW(printer.get(), 1, reinterpret_cast<LPBYTE>(&document)) == 0) return refused;
    bool written = StartPagePrinter(printer.get()) != 0;
    HostFile file = HostFile::open(path, HostFile::Mode::read);
    std::vector<char> block(16384);
    while (written) {
        const std::size_t count = file.read(block.data(), block.size());
        if (count == 0) break;
        DWORD done = 0;
        // A block taken only in part counts as a failure and ends the copy.
        written = WritePrinter(printer.get(), block.data(), static_cast<DWORD>(count), &done) && done == count;
    }
    // Page and document are ended after a failed write too, before the handle's destructor closes
    // the printer.
    EndPagePrinter(printer.get());
    EndDocPrinter(printer.get());
    return written ? SpoolerRun{} : refused;
}
