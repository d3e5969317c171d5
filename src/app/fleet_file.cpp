/*
 * Turns the TOML text of a fleet into a Fleet, or into an error of one line. ReadFleetFile loads
 * the bytes and hands them to ReadFleet, which parses them, refuses unknown top-level keys, then
 * reads the results table and after it each machine in file order. The results come first because
 * a machine's default options contain the results drive. The readers share one error string
 * through KeyReader: the first fault is kept, reading goes on to the end of that table, and
 * ReadFleet then drops the whole fleet.
 */
#include "app/fleet_file.h"

#include <toml++/toml.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <set>
#include <sstream>

#include "app/pc_command_line.h"
#include "platform/sim/machine/profile.h"

namespace horvil::app {

namespace {

namespace fs = std::filesystem;

// Inclusive: a name of 64 characters passes. The message in ReadMachine spells the number out, so
// the two change together.
constexpr std::size_t kLongestName = 64;

using platform::ErrorText;

// The name becomes a directory name and the stem of the log and screen files, so dots and slashes
// are refused: "../pc" fails at its first character. The cast is needed because isalnum is
// undefined for a negative char.
bool IsMachineName(const std::string& name) {
    return !name.empty() && name.size() <= kLongestName &&
           std::all_of(name.begin(), name.end(), [](char c) {
               return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_';
           });
}

// A lone CR counts as well as a lone LF.
bool HasLineBreak(const std::string& text) {
    return text.find_first_of("\r\n") != std::string::npos;
}

// Reads one table's keys, naming the first one at fault.
class KeyReader {
public:
    // Keeps references to the table and the error string, so both must outlive the reader. The
    // prefix goes in front of each key in a message, as "machine[2]." does in "key machine[2].name
    // is missing".
    KeyReader(const toml::table& table, std::string prefix, std::string& error)
        : table_(table), prefix_(std::move(prefix)), error_(error) {}

    // The keys of the table that are not among `known`.
    void RefuseUnknown(std::initializer_list<std::string_view> known) {
        for (const auto& [key, node] : table_) {
            const std::string_view name = key.str();
            if (std::find(known.begin(), known.end(), name) == known.end()) {
                Fail(std::string(name), "is not a fleet setting");
            }
        }
    }

    // Gives nullopt both for an absent key and for a value of another type; only the latter, or a
    // required key that is absent, sets the error. An unquoted date = 1999-12-31 is a TOML date,
    // not a string, and is refused here.
    std::optional<std::string> Text(std::string_view key, bool required) {
        const toml::node* node = table_.get(key);
        if (!node) {
            if (required) {
                Fail(std::string(key), "is missing");
            }
            return std::nullopt;
        }
        if (!node->is_string()) {
            Fail(std::string(key), "wants a text in quotes");
            return std::nullopt;
        }
        return node->as_string()->get();
    }

    // Later faults are dropped, so callers can go on checking after a failure without hiding the
    // first message.
    void Fail(const std::string& key, std::string_view problem) {
        if (error_.empty()) {
            error_ = "key " + prefix_ + key + " " + std::string(problem);
        }
    }

private:
    const toml::table& table_;
    std::string prefix_;
    std::string& error_;
};

// Expects `error` to be empty on entry: the two early returns assign it directly, while the rest
// goes through KeyReader.
void ReadResults(const toml::table& root, const fs::path& folder, Fleet& fleet,
                 std::string& error) {
    const toml::node* node = root.get("results");
    if (!node) {
        error = "key results is missing (the shared results folder)";
        return;
    }
    if (!node->is_table()) {
        error = "key results wants a table [results]";
        return;
    }
    KeyReader keys(*node->as_table(), "results.", error);
    keys.RefuseUnknown({"folder", "drive"});
    if (const auto results = keys.Text("folder", true)) {
        if (results->empty()) {
            keys.Fail("folder", "is empty");
        }
        // An absolute path in the file replaces `folder` altogether, as the / operator of
        // std::filesystem::path does. The same holds for rom and keys below.
        fleet.resultsFolder = folder / *results;
    }
    if (const auto drive = keys.Text("drive", false)) {
        // "f:" gives 'F'. "DE" is no letter, so `upper` becomes 0, which lies below 'D' and is
        // refused by the same range check as "C". An absent key leaves the default 'D' of Fleet.
        const bool letter =
            drive->size() == 1 || (drive->size() == 2 && (*drive)[1] == ':');  // "D" or "D:"
        const char upper =
            letter ? static_cast<char>(std::toupper(static_cast<unsigned char>((*drive)[0]))) : 0;
        if (upper < 'D' || upper > 'Z') {
            keys.Fail("drive", "wants a drive letter D to Z, got \"" + *drive + "\"");
        } else {
            fleet.resultsDrive = upper;
        }
    }
}

// `number` counts from 1 and serves only the messages. `fleet` must have its results drive
// already. `machine` may be half filled when `error` is set, so the caller must check that before
// using it.
void ReadMachine(const toml::table& table, std::size_t number, const fs::path& folder,
                 const Fleet& fleet, FleetMachine& machine, std::string& error) {
    KeyReader keys(table, "machine[" + std::to_string(number) + "].", error);
    keys.RefuseUnknown({"name", "profile", "rom", "date", "time", "site", "options", "keys"});
    if (const auto name = keys.Text("name", true)) {
        if (!IsMachineName(*name)) {
            keys.Fail("name", "wants letters, digits, - and _ (at most 64), got \"" + *name + "\"");
        }
        machine.name = *name;
    }
    if (const auto rom = keys.Text("rom", false)) {
        // Checked when the machine is made: create names a bad image.
        machine.rom = folder / *rom;
    }
    // A profile of the wrong type also falls back to the default here, but Text has set the error
    // by then, so the machine is still refused.
    machine.profile = keys.Text("profile", false).value_or(std::string(sim::kDefaultProfileName));
    if (!sim::ProfileByName(machine.profile)) {
        keys.Fail("profile",
                  "names no profile: \"" + machine.profile + "\" (horvil-pc profiles lists them)");
    }
    machine.date = keys.Text("date", false);
    if (machine.date && !IsDateArgument(*machine.date)) {
        keys.Fail("date", "wants a date CCYY-MM-DD, got \"" + *machine.date + "\"");
    }
    machine.time = keys.Text("time", false);
    if (machine.time && !IsTimeArgument(*machine.time)) {
        keys.Fail("time", "wants a time of day hh:mm:ss, got \"" + *machine.time + "\"");
    }
    machine.site = keys.Text("site", false);
    if (machine.site && HasLineBreak(*machine.site)) {
        keys.Fail("site", "is more than one line");
    }
    // With results drive F the default is /CZMF:\. An empty text in the file is kept as it is,
    // since value_or steps in only for an absent key.
    machine.options =
        keys.Text("options", false).value_or("/CZM" + std::string(1, fleet.resultsDrive) + ":\\");
    if (HasLineBreak(machine.options)) {
        keys.Fail("options", "is more than one line");
    }
    if (const auto script = keys.Text("keys", false)) {
        machine.keys = folder / *script;
        std::error_code failure;
        // The overload with an error code does not throw; a path that cannot be examined counts as
        // no file.
        if (!fs::is_regular_file(*machine.keys, failure)) {
            keys.Fail("keys", "names no file: " + machine.keys->string());
        }
    }
}

}  // namespace

platform::TextResult<Fleet> ReadFleet(std::string_view text, const fs::path& folder) {
    toml::table root;
    try {
        root = toml::parse(text);
    } catch (const toml::parse_error& failure) {
        const auto& at = failure.source().begin;
        return ErrorText("line " + std::to_string(at.line) + ", column " +
                         std::to_string(at.column) + ": " + std::string(failure.description()));
    }
    Fleet fleet;
    std::string error;
    // Done before the tables are read, so a stray top-level key is reported ahead of any fault
    // inside them.
    for (const auto& [key, node] : root) {
        if (key.str() != "results" && key.str() != "machine") {
            error = "key " + std::string(key.str()) + " is not a fleet setting";
            return ErrorText(error);
        }
    }
    ReadResults(root, folder, fleet, error);
    if (!error.empty()) {
        return ErrorText(error);
    }
    const toml::node* machines = root.get("machine");
    if (!machines) {
        return ErrorText("key machine is missing (one [[machine]] table for each machine)");
    }
    const toml::array* list = machines->as_array();
    // as_array gives null for any other type, such as machine = "pc1". The check of every element
    // is what lets the loop below dereference as_table() without a test.
    if (!list || list->empty() || !std::all_of(list->begin(), list->end(), [](const toml::node& n) {
            return n.is_table();
        })) {
        return ErrorText("key machine wants [[machine]] tables");
    }
    std::set<std::string> names;
    for (std::size_t i = 0; i < list->size(); ++i) {
        FleetMachine machine;
        ReadMachine(*list->get(i)->as_table(), i + 1, folder, fleet, machine, error);
        if (!error.empty()) {
            return ErrorText(error);
        }
        // insert gives false for a name already in the set. Two machines of one name would share a
        // directory, log and screen file.
        if (!names.insert(machine.name).second) {
            return ErrorText("key machine[" + std::to_string(i + 1) + "].name repeats \"" +
                             machine.name + "\"");
        }
        fleet.machines.push_back(std::move(machine));
    }
    return fleet;
}

platform::TextResult<Fleet> ReadFleetFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return ErrorText(path.string() + ": cannot be read");
    }
    std::ostringstream text;
    text << in.rdbuf();
    // A bare "lab.toml" has no parent path, so "." stands in and a results folder "r" becomes
    // "./r".
    const fs::path folder = path.has_parent_path() ? path.parent_path() : fs::path(".");
    auto fleet = ReadFleet(text.str(), folder);
    if (!fleet) {
        return ErrorText(path.string() + ": " + fleet.error().text());
    }
    return fleet;
}

}  // namespace horvil::app
