// Every seed and every saved finding of the fuzz targets, replayed through the
// same target bodies the fuzzer runs.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "fuzz/targets.h"

namespace fs = std::filesystem;

namespace {

const fs::path fuzz_dir = NAVETTE_FUZZ_DIR;

// A directory that is not there gives an empty list, so a target without saved findings passes,
// while Seeds treats the same empty list as a failure.
std::vector<fs::path> inputs_in(const fs::path& dir) {
    std::vector<fs::path> inputs;
    if (fs::is_directory(dir))
        for (const auto& entry : fs::directory_iterator(dir))
            if (entry.is_regular_file()) inputs.push_back(entry.path());
    // directory_iterator promises no order; sorting makes the inputs replay in the same order on
    // each run.
    std::sort(inputs.begin(), inputs.end());
    return inputs;
}

std::string bytes_of(const fs::path& path) {
    // Binary mode keeps line ends and CTRL+Z bytes as they are on any platform. A file that cannot
    // be opened reads as an empty string.
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void replay(const FuzzTarget& target, const std::vector<fs::path>& inputs) {
    for (const fs::path& input : inputs) {
        SCOPED_TRACE(input.string());
        const std::string bytes = bytes_of(input);
        // EXPECT rather than ASSERT, so the inputs after a failing one still run; the trace above
        // names the one at fault.
        EXPECT_NO_THROW(target.run(bytes));
    }
}

class FuzzReplay : public testing::TestWithParam<FuzzTarget> {};

TEST_P(FuzzReplay, Seeds) {
    const std::vector<fs::path> seeds = inputs_in(fuzz_dir / "corpus" / GetParam().name);
    EXPECT_FALSE(seeds.empty()) << "every target starts from seeds";
    replay(GetParam(), seeds);
}

// A saved finding fails here until the fault it shows is mended.
TEST_P(FuzzReplay, SavedFindings) { replay(GetParam(), inputs_in(fuzz_dir / "regressions" / GetParam().name)); }

INSTANTIATE_TEST_SUITE_P(Targets, FuzzReplay, testing::ValuesIn(fuzz_targets),
                         [](const testing::TestParamInfo<FuzzTarget>& info) { return std::string(info.param.name); });

}  // namespace
