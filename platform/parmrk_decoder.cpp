#include "platform/parmrk_decoder.h"

#include <algorithm>

void ParmrkDecoder::decode(std::string_view raw, std::string& out, std::vector<MarkedByte>& marks) {
    constexpr char ff = '\xff';
    while (!raw.empty()) {
        if (phase_ == Phase::plain) {
            // Most data holds no mark: copy the run up to the next 0xFF at once.
            std::size_t run = std::min(raw.find(ff), raw.size());
            out.append(raw.substr(0, run));
            raw.remove_prefix(run);
            if (raw.empty()) return;
        }
        char c = raw.front();
        raw.remove_prefix(1);
        switch (phase_) {
        case Phase::plain:  // c is the 0xFF that ended the run
            phase_ = Phase::after_ff;
            break;
        case Phase::after_ff:
            if (c == ff) {
                out += ff;
                phase_ = Phase::plain;
            } else if (c == '\0') {
                phase_ = Phase::after_ff_00;
            } else {
                // Not a sequence the driver makes: keep both bytes as data.
                out += ff;
                out += c;
                phase_ = Phase::plain;
            }
            break;
        case Phase::after_ff_00:
            marks.push_back({out.size(), c == '\0' ? Mark::brk : Mark::error});
            out += c;
            phase_ = Phase::plain;
            break;
        }
    }
}
