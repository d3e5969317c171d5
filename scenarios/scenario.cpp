#include "scenario.h"

#include <toml++/toml.h>
#include <algorithm>
#include <cctype>
#include <stdexcept>

namespace horvil::scenarios {

namespace {

std::string Upper(std::string text) {
    for (char& c : text) {
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    return text;
}

std::vector<std::string> Strings(const toml::node* node) {
    std::vector<std::string> out;
    if (const toml::array* array = node ? node->as_array() : nullptr) {
        for (const toml::node& entry : *array) {
            out.push_back(entry.value_or(std::string()));
        }
    }
    return out;
}

ScenarioRun ReadRun(toml::node_view<const toml::node> run) {
    ScenarioRun r;
    r.tail = run["tail"].value_or(std::string());
    r.keys = run["keys"].value<std::string>();
    r.cwd = run["cwd"].value_or(r.cwd);
    r.environment = Strings(run["env"].node());
    r.boot = run["boot"].value_or(false);
    r.maxBoots = run["max-boots"].value_or(r.maxBoots);
    r.exitCode = run["exit"].value_or(0);
    return r;
}

Scenario ReadScenario(const std::filesystem::path& folder) {
    const toml::table root = toml::parse_file((folder / "scenario.toml").string());
    Scenario s;
    s.name = folder.filename().string();
    s.folder = folder;
    s.description = root["description"].value_or(std::string());
    s.profile = root["profile"].value_or(s.profile);
    s.date = root["date"].value_or(s.date);
    s.time = root["time"].value_or(s.time);
    s.noAutoexec = root["no-autoexec"].value_or(false);
    if (auto network = root["network"].value<std::string>(); network && !network->empty()) {
        s.networkDrive = static_cast<char>(std::toupper(static_cast<unsigned char>((*network)[0])));
    }
    if (const toml::array* files = root["file"].as_array()) {
        for (const toml::node& entry : *files) {
            const toml::table& file = *entry.as_table();
            s.files.push_back(
                {file["path"].value_or(std::string()), file["text"].value_or(std::string())});
        }
    }
    s.run = ReadRun(root["run"]);
    s.diskette = root["diskette"].value_or(false);
    s.install = Strings(root["install"].node());
    if (const toml::array* before = root["before"].as_array()) {
        for (const toml::node& entry : *before) {
            s.before.push_back(ReadRun(toml::node_view<const toml::node>(entry)));
        }
    }
    const auto expect = root["expect"];
    s.exitCode = expect["exit"].value_or(0);
    s.screenTexts = Strings(expect["screen"].node());
    s.category = expect["category"].value<std::string>();
    s.database = expect["database"].value<std::string>();
    if (auto lines = expect["lines"].value<int>()) {
        s.databaseLines = *lines;
    }
    if (const toml::table* fields = expect["fields"].as_table()) {
        for (const auto& [key, value] : *fields) {
            s.fields[std::string(key.str())] = value.value_or(std::string());
        }
    }
    s.absent = Strings(expect["absent"].node());
    s.present = Strings(expect["present"].node());
    s.autoexecKept = expect["autoexec-kept"].value_or(true);
    s.clocksActual = expect["clocks-actual"].value_or(true);
    s.categoryOnScreen = expect["category-on-screen"].value_or(true);
    s.screenAbsent = Strings(expect["screen-absent"].node());
    s.log = expect["log"].value<std::string>();
    s.logLines = Strings(expect["log-lines"].node());
    if (auto sessions = expect["log-sessions"].value<int>()) {
        s.logSessions = *sessions;
    }
    if (auto tones = expect["tones"].value<int>()) {
        s.tones = *tones;
    }
    if (const toml::array* files = expect["file"].as_array()) {
        for (const toml::node& entry : *files) {
            const toml::table& file = *entry.as_table();
            for (const std::string& text : Strings(file["contains"].node())) {
                s.contents.push_back({file["path"].value_or(std::string()), text});
            }
        }
    }
    return s;
}

}  // namespace

std::vector<Scenario> ReadScenarios(const std::filesystem::path& root) {
    std::vector<Scenario> scenarios;
    for (const auto& entry : std::filesystem::directory_iterator(root)) {
        if (entry.is_directory() && std::filesystem::exists(entry.path() / "scenario.toml")) {
            scenarios.push_back(ReadScenario(entry.path()));
        }
    }
    std::sort(scenarios.begin(), scenarios.end(),
              [](const Scenario& a, const Scenario& b) { return a.name < b.name; });
    return scenarios;
}

std::optional<std::filesystem::path> HostPathOf(const std::filesystem::path& machine,
                                                const std::filesystem::path& network,
                                                std::string_view dosPath) {
    if (dosPath.size() < 3 || dosPath[1] != ':') {
        return std::nullopt;
    }
    const char drive = static_cast<char>(std::toupper(static_cast<unsigned char>(dosPath[0])));
    std::filesystem::path here =
        (drive == 'A' || drive == 'C') ? machine / "drives" / std::string(1, drive) : network;
    std::string rest(dosPath.substr(3));
    std::size_t start = 0;
    while (start <= rest.size()) {
        const std::size_t end = std::min(rest.find('\\', start), rest.size());
        const std::string part = Upper(rest.substr(start, end - start));
        if (!part.empty()) {
            std::optional<std::filesystem::path> found;
            std::error_code error;
            for (const auto& entry : std::filesystem::directory_iterator(here, error)) {
                if (Upper(entry.path().filename().string()) == part) {
                    found = entry.path();
                }
            }
            if (!found) {
                return std::nullopt;
            }
            here = *found;
        }
        start = end + 1;
    }
    return here;
}

std::vector<std::string> DatabaseValues(std::string_view line) {
    // Values are "..." separated by ", "; no value holds a double quote.
    std::vector<std::string> values;
    std::size_t at = 0;
    while ((at = line.find('"', at)) != std::string_view::npos) {
        const std::size_t close = line.find('"', at + 1);
        if (close == std::string_view::npos) {
            break;
        }
        values.emplace_back(line.substr(at + 1, close - at - 1));
        at = close + 1;
    }
    return values;
}

std::vector<std::string> DatabaseLabels(std::string_view header) {
    std::vector<std::string> labels;
    std::size_t start = 0;
    while (start <= header.size()) {
        const std::size_t end = std::min(header.find(", ", start), header.size());
        labels.emplace_back(header.substr(start, end - start));
        start = end + 2;
    }
    return labels;
}

}  // namespace horvil::scenarios
