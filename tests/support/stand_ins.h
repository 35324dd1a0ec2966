#pragma once
// Stand-in programs for the children the program starts: shell scripts in a
// directory of the test's own, which is the whole PATH for the life of the
// object, so that no real editor, shell or spooler ever runs.
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/scoped_env.h"

class StandIns {
public:
    explicit StandIns(std::filesystem::path bin) : bin_(std::move(bin)), path_("PATH", bin_.string()) {
        std::filesystem::create_directories(bin_);
    }

    // A stand-in program on PATH: a shell script that writes each of its
    // arguments on its own line into <name>.args, then does what body says.
    std::filesystem::path stand_in(const std::string& name, const std::string& body = "") {
        const auto path = bin_ / name;
        std::ofstream script(path);
        script << "#!/bin/sh\n"
               << "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" << (bin_ / (name + ".args")).string()
               << "'\n"
               << body << "\n";
        script.close();
        std::filesystem::permissions(path, std::filesystem::perms::owner_all);
        return path;
    }
    // The arguments a stand-in got, or nothing when it did not run.
    std::optional<std::vector<std::string>> arguments_of(const std::string& name) const {
        if (!std::filesystem::exists(bin_ / (name + ".args"))) return std::nullopt;
        std::vector<std::string> arguments;
        std::ifstream in(bin_ / (name + ".args"));
        for (std::string line; std::getline(in, line);) arguments.push_back(line);
        return arguments;
    }
    const std::filesystem::path& bin() const { return bin_; }

private:
    std::filesystem::path bin_;
    ScopedEnv path_;
};
