#include "app/results_summary.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <fstream>
#include <optional>
#include <sstream>
#include <system_error>

#include "platform/sim/machine/machine_file.h"
#include "records/results_database.h"
#include "records/run_record_fill.h"
#include "run_data/outcome_tables.h"
#include "y2k/test_catalogue.h"

namespace horvil::app {

namespace fs = std::filesystem;

namespace {

// The tests by their cells of the results grid: the clock layer and the
// column (Set, Roll, Leap), the question of the OS setting the CMOS, and the
// question of the restart's repair. Index 0 unused.
constexpr std::array<const char*, kTestCount + 1> kTestNames = {
    "",          "CMOS Set", "BIOS Set",  "OS Set",    "OS sets CMOS", "CMOS Roll",
    "BIOS Roll", "OS Roll",  "CMOS Leap", "BIOS Leap", "OS Leap",      "Restart repair",
};

// The report's header lines that name the site and the provider.
constexpr std::string_view kProviderLabel = "Test provider:";
constexpr std::string_view kSiteLabel = "Testing Site:";
// The report's header ends before this line; the category text follows.
constexpr std::string_view kStatusLabel = "Test Status:";
// The category report of a run under option J: no report was made.
constexpr std::string_view kNoReport = "None";

// Directories of the machine file and the drives of a simulated machine.
constexpr const char* kMachineFileName = "machine.toml";
constexpr const char* kDrivesFolder = "drives";

std::string Lowered(std::string_view text) {
    std::string lowered(text);
    std::transform(lowered.begin(), lowered.end(), lowered.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return lowered;
}

std::string Trimmed(std::string_view text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) {
        return {};
    }
    const auto last = text.find_last_not_of(" \t\r\n");
    return std::string(text.substr(first, last - first + 1));
}

// Every results database below `folder` (itself included), in path order.
std::vector<fs::path> FindDatabases(const fs::path& folder) {
    const std::string wanted = Lowered(kResultsDatabaseName);
    std::vector<fs::path> found;
    std::error_code error;
    fs::recursive_directory_iterator it(folder, fs::directory_options::skip_permission_denied,
                                        error);
    for (; !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
        if (Lowered(it->path().filename().string()) == wanted && it->is_regular_file(error)) {
            found.push_back(it->path());
        }
    }
    std::sort(found.begin(), found.end());
    return found;
}

// The profile of the simulated machine whose drive holds `database`, when
// it lies in one.
std::optional<std::string> ProfileOfMachineAround(const fs::path& database) {
    std::error_code error;
    const fs::path full = fs::weakly_canonical(database, error);
    if (error) {
        return std::nullopt;
    }
    for (fs::path folder = full.parent_path(); folder.has_relative_path();
         folder = folder.parent_path()) {
        const fs::path drives = folder / kDrivesFolder;
        const auto below = full.lexically_relative(drives);
        const bool inDrives = !below.empty() && *below.begin() != "..";
        if (inDrives && fs::is_regular_file(folder / kMachineFileName, error)) {
            auto machine = sim::ReadMachineFile(folder / kMachineFileName);
            if (!machine) {
                return std::nullopt;
            }
            return machine.value().settings.profile.name;
        }
    }
    return std::nullopt;
}

// The regular files of one folder by their names without regard to case, as
// DOS names are: listed once, however many lines name a file in it.
class FolderFiles {
public:
    explicit FolderFiles(const fs::path& folder) {
        std::error_code error;
        for (fs::directory_iterator it(folder, error), end; !error && it != end;
             it.increment(error)) {
            std::error_code kindError;
            if (it->is_regular_file(kindError)) {
                // The first of names that differ only in case, as a search
                // through the folder finds it.
                files_.try_emplace(Lowered(it->path().filename().string()), it->path());
            }
        }
    }

    std::optional<fs::path> Find(const std::string& name) const {
        const auto found = files_.find(Lowered(name));
        if (found == files_.end()) {
            return std::nullopt;
        }
        return found->second;
    }

private:
    std::map<std::string, fs::path> files_;
};

struct ReportFacts {
    std::string site;
    std::string provider;
};

ReportFacts ReadReportFacts(const fs::path& report) {
    ReportFacts facts;
    std::ifstream in(report, std::ios::binary);
    std::string line;
    while (std::getline(in, line)) {
        const std::string text = Trimmed(line);
        if (text.rfind(kStatusLabel, 0) == 0) {
            break;
        }
        if (text.rfind(kProviderLabel, 0) == 0) {
            facts.provider = Trimmed(std::string_view(text).substr(kProviderLabel.size()));
        } else if (text.rfind(kSiteLabel, 0) == 0) {
            facts.site = Trimmed(std::string_view(text).substr(kSiteLabel.size()));
        }
    }
    return facts;
}

// The category the run was given, by the system's own rule over the
// outcomes its line holds; "none" for a run that did not finish or made no
// report.
std::string CategoryOfRun(const RunRecord& record) {
    const std::string& report = record.Value(field::categoryReport);
    if (record.Value(field::finishFlag) != kCompleteFinishFlag || report.empty() ||
        report == kNoReport) {
        return kNoCategory;
    }
    OutcomeLabels labels;
    RolloverTable rollovers;
    FillOutcomeTables(labels, rollovers);
    OutcomeCounts counts;
    for (int test = 1; test <= kTestCount; ++test) {
        const std::string& value = record.Value(TestField(test));
        for (int code = outcome::pass; code <= outcome::notApplicable; ++code) {
            if (value.rfind(labels.Label(code) + " ", 0) == 0) {
                ++counts[code];
            }
        }
    }
    return std::string(CategoryName(ComputeCategory(counts, record)));
}

std::vector<std::string> FailedTests(const RunRecord& record) {
    OutcomeLabels labels;
    RolloverTable rollovers;
    FillOutcomeTables(labels, rollovers);
    std::vector<std::string> failed;
    for (int test = 1; test <= kTestCount; ++test) {
        if (record.Value(TestField(test)).rfind(labels.Label(outcome::fail) + " ", 0) == 0) {
            failed.push_back(TestName(test));
        }
    }
    return failed;
}

// The header line of a database without its line end.
std::string HeaderText() {
    RunRecord labelled;
    SetRunRecordLabels(labelled);
    std::string header = DatabaseHeaderLine(labelled);
    while (!header.empty() && (header.back() == '\n' || header.back() == '\r')) {
        header.pop_back();
    }
    return header;
}

}  // namespace

std::string TestName(int test) {
    if (test < 1 || test > kTestCount) {
        return {};
    }
    return std::to_string(test) + " " + kTestNames.at(static_cast<std::size_t>(test));
}

bool MustBeSetByHand(const std::string& category) {
    return category == CategoryName(3) || category == CategoryName(6);
}

platform::TextResult<ResultsSummary> ReadResultsFolder(
    const fs::path& folder, const std::map<std::string, std::string>& profiles) {
    std::error_code error;
    if (!fs::is_directory(folder, error)) {
        return platform::ErrorText("no results folder " + folder.string());
    }
    const std::vector<fs::path> databases = FindDatabases(folder);
    if (databases.empty()) {
        return platform::ErrorText("no " + std::string(kResultsDatabaseName) + " in " +
                                   folder.string() + " or its subfolders");
    }
    const std::string header = HeaderText();
    ResultsSummary summary;
    std::map<std::string, std::size_t> rowOfMachine;
    int anonymous = 0;
    for (const fs::path& database : databases) {
        std::ifstream in(database, std::ios::binary);
        if (!in) {
            continue;
        }
        ++summary.databases;
        const std::optional<std::string> machineProfile = ProfileOfMachineAround(database);
        std::optional<FolderFiles>
            reports;  // the database's folder, listed when a line names a report
        std::string line;
        while (std::getline(in, line)) {
            if (!line.empty() && line.back() == '\r') {
                line.pop_back();
            }
            if (line.empty() || line == header) {
                continue;
            }
            const std::optional<RunRecord> record = ParseDatabaseDataLine(line);
            if (!record) {
                ++summary.damagedLines;
                continue;
            }
            const std::string identifier = Trimmed(record->Value(field::machineIdentifier));
            const std::string institution = Trimmed(record->Value(field::installationName));
            const std::string key = identifier.empty()
                                        ? "\n" + std::to_string(++anonymous)
                                        : Lowered(institution) + "\n" + Lowered(identifier);
            auto [place, isNew] = rowOfMachine.try_emplace(key, summary.machines.size());
            if (isNew) {
                summary.machines.emplace_back();
            }
            MachineSummary& row = summary.machines.at(place->second);
            ++row.runs;
            row.identifier = identifier;
            row.institution = institution;
            row.category = CategoryOfRun(*record);
            row.finishFlag = record->Value(field::finishFlag);
            row.finishMessage = record->Value(field::finishMessage);
            row.finished = record->Value(field::finishDateTime);
            row.failures = FailedTests(*record);
            row.database = database;
            row.report.clear();
            const std::string& reportValue = record->Value(field::categoryReport);
            const std::string reportName = reportValue.substr(reportValue.find_last_of("\\/") + 1);
            if (!reportName.empty()) {
                if (!reports) {
                    reports.emplace(database.parent_path());
                }
                if (auto report = reports->Find(reportName)) {
                    row.report = *report;
                    const ReportFacts facts = ReadReportFacts(*report);
                    // A run's report names the site; a later run without one
                    // keeps what an earlier report said.
                    row.site = facts.site.empty() ? row.site : facts.site;
                    row.provider = facts.provider.empty() ? row.provider : facts.provider;
                }
            }
            const auto known = profiles.find(identifier);
            if (known != profiles.end()) {
                row.profile = known->second;
            } else if (machineProfile) {
                row.profile = *machineProfile;
            } else if (row.profile.empty()) {
                row.profile = kUnknownValue;
            }
        }
    }
    return summary;
}

}  // namespace horvil::app
