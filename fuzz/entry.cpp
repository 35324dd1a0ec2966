// The libFuzzer entry point of one target, chosen when the program is built.
#include <cstddef>
#include <cstdint>

#include "fuzz/targets.h"

namespace {

// An unknown name stops the build rather than fuzzing nothing.
constexpr auto run_target = [] {
    for (const FuzzTarget& target : fuzz_targets)
        if (target.name == NAVETTE_FUZZ_TARGET) return target.run;
    throw "no fuzz target of that name";
}();

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    run_target(std::string_view(reinterpret_cast<const char*>(data), size));
    return 0;
}
