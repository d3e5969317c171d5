// The fleet file of `horvil-pc fleet`: the simulated PCs of one test round and
// the host folder they share as one drive for their results.
//
//   [results]
//   folder = "results"          # host folder, relative to the fleet file
//   drive = "D"                 # the drive every machine maps it as (D to Z)
//
//   [[machine]]
//   name = "pc1"                # letters, digits, "-" and "_": the directory name
//   profile = "no-century-logic"
//   date = "1999-12-31"         # the clock of a new machine
//   time = "23:58:00"
//   site = "Main Office"        # the Site line of the machine's Horvil.Ini
//   options = '/CZMD:\'         # the DOS command tail (default /CZM<drive>:\)
//   keys = "pc1.keys"           # key script, relative to the fleet file
//
// Every key not named above, and every value out of its range, is refused
// with one line naming the key.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/result.h"

namespace horvil::app {

struct FleetMachine {
    std::string name;
    std::string profile;
    // A BIOS ROM image for the machine's INT 1Ah, in place of the profile's.
    std::optional<std::filesystem::path> rom;
    std::optional<std::string> date;  // CCYY-MM-DD
    std::optional<std::string> time;  // hh:mm:ss
    std::optional<std::string> site;
    std::string options;  // the DOS command tail
    std::optional<std::filesystem::path> keys;
};

struct Fleet {
    std::filesystem::path resultsFolder;
    char resultsDrive = 'D';
    std::vector<FleetMachine> machines;
};

// Reads the fleet file's `text`; relative paths count from `folder` (the
// fleet file's own). The error is one line naming the key at fault, or the
// place of a TOML syntax error.
platform::TextResult<Fleet> ReadFleet(std::string_view text, const std::filesystem::path& folder);

// Reads the fleet file at `path`; the error as ReadFleet's, or why the file
// cannot be read.
platform::TextResult<Fleet> ReadFleetFile(const std::filesystem::path& path);

}  // namespace horvil::app
