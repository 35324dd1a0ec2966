#pragma once
// The bodies of the fuzz targets: each feeds one pure parser with arbitrary
// bytes and checks what must hold of its result whatever the input. The
// libFuzzer entry point and the replay of saved inputs both call these, so a
// saved input fails in the ordinary build exactly as it failed under the fuzzer.
#include <array>
#include <string_view>

void fuzz_config_items(std::string_view input);
void fuzz_settings_text(std::string_view input);
void fuzz_answer(std::string_view input);
void fuzz_line_edit(std::string_view input);
void fuzz_parmrk(std::string_view input);

struct FuzzTarget {
    std::string_view name;  // also the folder of its seeds and saved inputs
    void (*run)(std::string_view input);
};

inline constexpr std::array<FuzzTarget, 5> fuzz_targets{{
    {"config_items", fuzz_config_items},
    {"settings_text", fuzz_settings_text},
    {"answer", fuzz_answer},
    {"line_edit", fuzz_line_edit},
    {"parmrk", fuzz_parmrk},
}};
