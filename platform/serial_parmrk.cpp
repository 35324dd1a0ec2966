/*
 * Undoes the escaping a tty driver applies under PARMRK, splitting the raw stream into data bytes
 * and marks for breaks and errors. phase_ outlives each call, so a sequence cut between two reads
 * still decodes.
 */
#include "platform/serial_parmrk.h"

void ParmrkDecoder::decode(std::string_view raw, std::string& out, std::vector<MarkedByte>& marks) {
    constexpr char ff = '\xff';
    for (char c : raw) {
        switch (phase_) {
        case Phase::plain:
            if (c == ff)
                phase_ = Phase::after_ff;
            else
                out += c;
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
            // The mark holds the index its byte is about to take in out. FF 00 41 after three
            // bytes gives an error mark at 3 and appends 41; FF 00 00 gives a break.
            marks.push_back({out.size(), c == '\0' ? Mark::brk : Mark::error});
            out += c;
            phase_ = Phase::plain;
            break;
        }
    }
}
