#include "app/existence_probe.h"

#include "app/program_state.h"
#include "platform/disk_file.h"
#include "platform/error_code.h"

bool existence_probe(ProgramState& state, std::string_view name) {
    state.error_trap.arm(Handler::existence_probe);
    // The probe handler: whatever the failure, the file counts as not there.
    try {
        DiskFile file = DiskFile::open(name, DiskFile::Mode::read);
        file.close();
    } catch (const Failure&) {
        return false;
    }
    return true;
}
