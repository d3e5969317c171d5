/*
 * Turns a tree of TOML scenario files into a sorted list of named test entries, where an entry
 * holds either a complete scenario or the problems that prevented it. ReadScenarios walks the
 * folders and hands the text of each file to ReadScenarioText, which parses it and splits it into
 * cases; EntryOf then has ReadScenario fill the fields through strict tables. Mistakes found on
 * the way are gathered in a Problems object and become part of the entry, so one bad file or case
 * does not stop the others from being read.
 */
#include "scenario.h"

#include <toml++/toml.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <iterator>
#include <set>
#include <utility>

#include "strict_table.h"

namespace horvil::scenarios {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kScenarioFileName = "scenario.toml";

// `earlier`: a run before the one the checks look at, with its own status.
ScenarioRun ReadRun(StrictTable& table, bool earlier) {
    ScenarioRun run;
    table.Read("tail", run.tail);
    table.Read("keys", run.keys);
    table.Read("cwd", run.cwd);
    table.Read("env", run.environment);
    table.Read("boot", run.boot);
    table.Read("max-boots", run.maxBoots);
    // The main run takes its expected status from the expect table (Scenario::exitCode), so `exit`
    // is not read as a key of the run table.
    if (earlier) {
        table.Read("exit", run.exitCode);
    }
    return run;
}

// Reads what must hold after the main run, then checks rules that span several keys. A broken rule
// is added to the problems and reading goes on, so one pass can report several mistakes.
void ReadExpect(StrictTable& expect, Scenario& s) {
    expect.Read("exit", s.exitCode, Need::required);
    expect.Read("screen", s.screenTexts);
    expect.Read("screen-absent", s.screenAbsent);
    expect.Read("category", s.category);
    expect.Read("category-on-screen", s.categoryOnScreen);
    expect.Read("database", s.database);
    expect.Read("lines", s.databaseLines);
    expect.Read("fields", s.fields);
    expect.Read("absent", s.absent);
    expect.Read("present", s.present);
    expect.Read("autoexec-kept", s.autoexecKept);
    expect.Read("clocks-actual", s.clocksActual);
    expect.Read("log", s.log);
    expect.Read("log-lines", s.logLines);
    expect.Read("log-sessions", s.logSessions);
    expect.Read("tones", s.tones);
    for (StrictTable& file : expect.Tables("file")) {
        std::string path;
        std::vector<std::string> texts;
        file.Read("path", path, Need::required);
        file.Read("contains", texts, Need::required);
        // One file table with several texts becomes one check for each text: a path with two
        // `contains` texts gives two entries with the same path. The path is therefore copied
        // while the text is moved.
        for (std::string& text : texts) {
            s.contents.push_back({path, std::move(text)});
        }
    }

    static const std::set<std::string, std::less<>> kCategories = {"One",  "Two",  "Three",
                                                                   "Four", "Five", "Six"};
    if (s.category && !kCategories.contains(*s.category)) {
        expect.problems().Add(expect.PathOf("category") +
                              " must be One, Two, Three, Four, Five or Six, not \"" + *s.category +
                              "\"");
    }
    // A check that looks at nothing is a mistake in the file.
    if (!s.database && (s.databaseLines || !s.fields.empty())) {
        expect.problems().Add(expect.PathOf("lines") + " and " + expect.PathOf("fields") +
                              " need " + expect.PathOf("database"));
    }
    // The session count is an optional, so log-sessions = 0 counts as set and needs a log just as
    // 1 does.
    if (!s.log && (!s.logLines.empty() || s.logSessions)) {
        expect.problems().Add(expect.PathOf("log-lines") + " and " + expect.PathOf("log-sessions") +
                              " need " + expect.PathOf("log"));
    }
}

// Fills a Scenario from the top-level keys. Name and folder stay empty here, because they do not
// come from these keys; EntryOf sets them.
Scenario ReadScenario(StrictTable& root) {
    Scenario s;
    root.Read("description", s.description, Need::required);
    root.Read("profile", s.profile, Need::required);
    root.Read("date", s.date);
    root.Read("time", s.time);
    root.Read("no-autoexec", s.noAutoexec);
    std::optional<std::string> network;
    root.Read("network", network);
    if (network) {
        // A single letter in either case is taken and stored as a capital: "n" gives 'N', while
        // "N:" is refused for its length. The casts keep negative char values away from isalpha
        // and toupper, which are undefined for them.
        if (network->size() == 1 && std::isalpha(static_cast<unsigned char>((*network)[0]))) {
            s.networkDrive =
                static_cast<char>(std::toupper(static_cast<unsigned char>((*network)[0])));
        } else {
            root.problems().Add(root.PathOf("network") + " must be one drive letter, not \"" +
                                *network + "\"");
        }
    }
    for (StrictTable& file : root.Tables("file")) {
        ScenarioFile put;
        file.Read("path", put.dosPath, Need::required);
        file.Read("text", put.text, Need::required);
        s.files.push_back(std::move(put));
    }
    root.Read("diskette", s.diskette);
    root.Read("install", s.install);
    for (StrictTable& before : root.Tables("before")) {
        s.before.push_back(ReadRun(before, true));
    }
    // A missing run table does not end the reading, so mistakes in the expect table are still
    // found in the same pass.
    if (auto run = root.Table("run", Need::required)) {
        s.run = ReadRun(*run, false);
    }
    if (auto expect = root.Table("expect", Need::required)) {
        ReadExpect(*expect, s);
    }
    return s;
}

// The scenario of `layers`, named `name`: its entry, with the problems the
// reading found (reported when the tables go, so they are read in a scope).
ScenarioEntry EntryOf(std::vector<StrictTable::Layer> layers, const std::string& name,
                      const fs::path& folder, Problems& problems) {
    Scenario s;
    {
        StrictTable root(std::move(layers), "", problems);
        s = ReadScenario(root);
    }
    // One problem is enough to drop the whole scenario. The entry keeps its name, so the failure
    // shows under the name the scenario would have had.
    if (!problems.empty()) {
        return {name, std::nullopt, problems.lines()};
    }
    s.name = name;
    s.folder = folder;
    return {name, std::move(s), {}};
}

// Accepts names such as "both-rollovers-2" and refuses "Both_2" and the empty name, on which
// all_of alone would be true.
bool IsCaseName(std::string_view name) {
    return !name.empty() && std::all_of(name.begin(), name.end(), [](char c) {
        return std::islower(static_cast<unsigned char>(c)) ||
               std::isdigit(static_cast<unsigned char>(c)) || c == '-';
    });
}

ScenarioEntry ProblemEntry(std::string name, std::string problem) {
    return {std::move(name), std::nullopt, {std::move(problem)}};
}

}  // namespace

std::vector<ScenarioEntry> ReadScenarioText(std::string_view text, const fs::path& folder) {
    const std::string file = (folder / kScenarioFileName).string();
    const std::string folderName = folder.filename().string();
    toml::table root;
    try {
        // The file name is given to the parser so that the source position in an error names the
        // file. A syntax error costs the whole file, cases included, and leaves one entry under
        // the folder's name.
        root = toml::parse(text, file);
    } catch (const toml::parse_error& error) {
        Problems problems(file, "");
        problems.Add(error.source(), error.description());
        return {{folderName, std::nullopt, problems.lines()}};
    }

    const toml::node* cases = root.get("case");
    if (cases == nullptr) {
        Problems problems(file, "");
        // Without a `case` key the root table is the scenario, and the folder's name is its name.
        // The layer points into `root`, which therefore has to outlive the reading.
        return {EntryOf({{&root, {}}}, folderName, folder, problems)};
    }
    const toml::array* array = cases->as_array();
    // A value that is not an array, an array with anything but tables in it and an empty array all
    // become one problem entry. An empty one would otherwise yield no test and go unnoticed. The
    // check also ensures that as_table() in the loop below finds a table.
    if (array == nullptr || !array->is_array_of_tables() || array->empty()) {
        Problems problems(file, "");
        problems.Add(cases->source(),
                     "case must be an array of tables ([[case]]), one for each case");
        return {{folderName, std::nullopt, problems.lines()}};
    }
    std::vector<ScenarioEntry> entries;
    for (std::size_t i = 0; i < array->size(); ++i) {
        const toml::table& one = *(*array)[i].as_table();
        const auto* name = one.get_as<std::string>("name");
        // The name is missing, is not a string or has other characters. The entry is then named by
        // its position from 0, so the third case of folder "dates" becomes "dates-case-2", and the
        // remaining cases are still read.
        if (name == nullptr || !IsCaseName(name->get())) {
            Problems problems(file, "case [" + std::to_string(i) + "]");
            problems.Add(name ? name->source() : one.source(),
                         "name must be the case's name: small letters, digits and \"-\"");
            entries.push_back(
                {folderName + "-case-" + std::to_string(i), std::nullopt, problems.lines()});
            continue;
        }
        Problems problems(file, "case " + name->get());
        // A case is read from two layers, its own table and then the root of the file, which holds
        // what the cases share. `name` and `case` are dealt with in this function, so they are
        // listed beside their layers.
        entries.push_back(
            EntryOf({{&one, {"name"}}, {&root, {"case"}}}, name->get(), folder, problems));
    }
    return entries;
}

std::vector<ScenarioEntry> ReadScenarios(const fs::path& root) {
    std::vector<fs::path> folders;
    std::error_code error;
    for (fs::directory_iterator entry(root, error), end; !error && entry != end;
         entry.increment(error)) {
        const std::string name = entry->path().filename().string();
        // The file type check has its own error code: a failure in `error` would end the loop and
        // be taken for an unreadable root.
        std::error_code kind;
        if (entry->is_directory(kind) && !name.starts_with(".")) {
            folders.push_back(entry->path());
        }
    }
    // An error at the start or midway gives up the folders found so far, since a partial list
    // would look like a complete suite.
    if (error) {
        return {
            ProblemEntry("scenario-folder",
                         root.string() + ": cannot read the scenario folder: " + error.message())};
    }
    // Directory order is unspecified. Sorting fixes which of two scenarios with the same name
    // keeps it: the one whose folder sorts first.
    std::sort(folders.begin(), folders.end());

    std::vector<ScenarioEntry> entries;
    std::map<std::string, fs::path> folderOf;  // of each name taken
    for (const fs::path& folder : folders) {
        const fs::path file = folder / kScenarioFileName;
        std::vector<ScenarioEntry> read;
        std::ifstream in(file, std::ios::binary);
        if (!fs::exists(file, error)) {
            read.push_back(ProblemEntry(
                folder.filename().string(),
                folder.string() + ": a scenario folder without " + std::string(kScenarioFileName)));
        } else if (!in) {
            read.push_back(
                ProblemEntry(folder.filename().string(), file.string() + ": cannot be read"));
        } else {
            // Stream buffer iterators keep white space and line ends as they are. The parentheses
            // round the first argument stop the line from being parsed as a function declaration.
            const std::string text((std::istreambuf_iterator<char>(in)), {});
            read = ReadScenarioText(text, folder);
        }
        for (ScenarioEntry& entry : read) {
            if (const auto taken = folderOf.find(entry.name); taken != folderOf.end()) {
                // The later holder of a name loses its scenario but stays in the list as a
                // failure.
                entry.scenario.reset();
                entry.problems.push_back(file.string() + ": the name " + entry.name +
                                         " is taken by a scenario of " + taken->second.string());
                // Names stay unique in the list: a second "dates" becomes "dates-again" and a
                // third "dates-again-again". The new name is recorded below, so it counts as taken
                // too.
                while (folderOf.contains(entry.name)) {
                    entry.name += "-again";
                }
            }
            folderOf[entry.name] = folder;
            entries.push_back(std::move(entry));
        }
    }
    // ReadScenarioText returns at least one entry and so do the failure branches, so the list is
    // empty just when no folder was found.
    if (entries.empty()) {
        return {ProblemEntry("no-scenarios", root.string() +
                                                 ": no scenario here (a folder with a " +
                                                 std::string(kScenarioFileName) + ")")};
    }
    // Case names need not follow the order of their folders, so the finished list is sorted again
    // by name.
    std::sort(entries.begin(), entries.end(),
              [](const ScenarioEntry& a, const ScenarioEntry& b) { return a.name < b.name; });
    return entries;
}

}  // namespace horvil::scenarios
