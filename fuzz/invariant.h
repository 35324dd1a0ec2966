#pragma once
// A property a fuzz target checks. A broken one is thrown and never caught:
// under the fuzzer that ends the run with the stack of the check itself, in
// the replay test it fails the case with the property's name.
#include <stdexcept>

struct BrokenInvariant : std::logic_error {
    using std::logic_error::logic_error;
};

inline void expect(bool holds, const char* property) {
    if (!holds) throw BrokenInvariant(property);
}
