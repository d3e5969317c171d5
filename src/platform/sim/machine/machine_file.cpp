/*
 * Turns a simulated PC's settings and running state into TOML text and back. Reading from a path
 * and reading from memory differ only in how the TOML is parsed; both then pass the table to one
 * checking function. That function fills a MachineFile while a Reader remembers the first problem,
 * and hands the result out only if there was none. Writing builds the whole text first and then
 * replaces the file. The hex and printer helpers come in pairs, one for each direction, so a
 * change to one side needs the same change on the other.
 */
#include "platform/sim/machine/machine_file.h"

#include <toml++/toml.h>
#include <cctype>
#include <cstdio>
#include <sstream>

#include "platform/sim/machine/machine_directory.h"

namespace horvil::sim {

namespace {

// Each line has to begin with a number sign so that the parser skips it. The header is put in
// front of the text on every write, and a MachineFile has no place for comments, so comments a
// user adds are gone after the next write.
constexpr std::string_view kHeader =
    "# A simulated PC of Horvil. Every [profile] setting may be changed to model a\n"
    "# particular machine; [state] is the running machine, written by Horvil.\n";

// Two upper-case digits per byte, high half first: the byte 167 has halves 10 and 7 and becomes
// "A7".
std::string Hex(const std::uint8_t* bytes, std::size_t count) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string text;
    text.reserve(count * 2);
    for (std::size_t i = 0; i < count; ++i) {
        text += kDigits[bytes[i] >> 4];
        text += kDigits[bytes[i] & 0x0F];
    }
    return text;
}

// N comes from the destination array, so the text must have exactly two digits for each byte;
// shorter or longer text is refused before a digit is read. Lower-case digits are taken too. On a
// bad digit the bytes before it are already stored, so a caller must not use the array after
// false.
template <std::size_t N>
bool ParseHex(std::string_view text, std::array<std::uint8_t, N>& bytes) {
    if (text.size() != N * 2) {
        return false;
    }
    auto digit = [](char c) -> int {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'A' && c <= 'F')
            return c - 'A' + 10;
        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        return -1;
    };
    for (std::size_t i = 0; i < N; ++i) {
        const int high = digit(text[2 * i]);
        const int low = digit(text[2 * i + 1]);
        if (high < 0 || low < 0) {
            return false;
        }
        // For "7F" this is 7 * 16 + 15 = 127; two digits give at most 255, so the cast loses
        // nothing.
        bytes[i] = static_cast<std::uint8_t>(high * 16 + low);
    }
    return true;
}

// The spelling must be one that ParsePrinter accepts, or a written file could not be read again.
std::string PrinterText(const PrinterSetting& printer) {
    switch (printer.kind) {
        case PrinterSetting::Kind::file:
            return "file";
        case PrinterSetting::Kind::none:
            return "none";
        case PrinterSetting::Kind::spooler:
            // A bare "lp" stands for an empty destination, because ParsePrinter refuses "lp:" with
            // nothing after it.
            return printer.destination.empty() ? "lp" : "lp:" + printer.destination;
    }
    return "file";
}

std::optional<PrinterSetting> ParsePrinter(std::string_view text) {
    if (text == "file")
        return PrinterSetting{PrinterSetting::Kind::file, {}};
    if (text == "none")
        return PrinterSetting{PrinterSetting::Kind::none, {}};
    if (text == "lp")
        return PrinterSetting{PrinterSetting::Kind::spooler, {}};
    // The size test demands at least one character after the prefix: "lp:laser" gives the
    // destination "laser", while "lp:" falls through to nullopt.
    if (text.rfind("lp:", 0) == 0 && text.size() > 3) {
        return PrinterSetting{PrinterSetting::Kind::spooler, std::string(text.substr(3))};
    }
    return std::nullopt;
}

// Reads through the document, naming the first wrong setting.
class Reader {
public:
    // Only a reference is kept, so the table must outlive the Reader and the pointers that Table
    // returns.
    explicit Reader(const toml::table& root) : root_(root) {}

    // Null means either absent or of the wrong type, but only the wrong type is recorded as an
    // error. A caller that needs the table must report its absence itself; the optional ones just
    // skip their section.
    const toml::table* Table(std::string_view name) {
        const toml::node* node = root_.get(name);
        if (!node) {
            return nullptr;
        }
        if (!node->is_table()) {
            Fail(std::string(name), "is not a table");
            return nullptr;
        }
        return node->as_table();
    }
    // The flag only decides whether absence is an error. A value of another type is an error even
    // for an optional setting.
    std::optional<std::string> String(const toml::table& table, std::string_view section,
                                      std::string_view key, bool required) {
        const toml::node* node = table.get(key);
        if (!node) {
            if (required)
                Fail(Name(section, key), "is missing");
            return std::nullopt;
        }
        if (!node->is_string()) {
            Fail(Name(section, key), "is not a text");
            return std::nullopt;
        }
        return node->as_string()->get();
    }
    // Has no optional form: a missing number is an error. Nothing is converted either, so 5.0 is
    // refused as not a whole number.
    std::optional<std::int64_t> Integer(const toml::table& table, std::string_view section,
                                        std::string_view key) {
        const toml::node* node = table.get(key);
        if (!node || !node->is_integer()) {
            Fail(Name(section, key), node ? "is not a whole number" : "is missing");
            return std::nullopt;
        }
        return node->as_integer()->get();
    }
    // Only the first problem is kept. Checks can therefore go on after a failure, and a later
    // problem that follows from an earlier one does not hide it.
    void Fail(const std::string& setting, std::string_view problem) {
        if (error_.empty()) {
            error_ = "setting " + setting + " " + std::string(problem);
        }
    }
    // For messages that do not fit the "setting NAME problem" pattern; the same first-one-wins
    // rule applies.
    void FailWith(std::string text) {
        if (error_.empty()) {
            error_ = std::move(text);
        }
    }
    const std::string& error() const { return error_; }

    static std::string Name(std::string_view section, std::string_view key) {
        return std::string(section) + "." + std::string(key);
    }

private:
    const toml::table& root_;
    // Empty means no problem so far, so a recorded message must never be empty.
    std::string error_;
};

// Gives a TOML value as the text form that ApplyProfileSetting takes. Booleans become the same
// "true" and "false" that MachineFileText looks for when it writes them.
std::string ValueText(const toml::node& node) {
    if (node.is_string())
        return node.as_string()->get();
    if (node.is_boolean())
        return node.as_boolean()->get() ? "true" : "false";
    if (node.is_integer())
        return std::to_string(node.as_integer()->get());
    if (node.is_floating_point()) {
        std::ostringstream out;
        // Default stream formatting gives up to six significant digits and no trailing zeros, so
        // 2.0 becomes "2".
        out << node.as_floating_point()->get();
        return out.str();
    }
    // Arrays, tables, dates and times have no text form here.
    return "?";
}

}  // namespace

std::string MachineFileText(const MachineFile& file) {
    const MachineSettings& settings = file.settings;
    toml::table machine{{"profile", settings.profile.name},
                        {"bootFromDiskette", settings.bootFromDiskette},
                        {"printer", PrinterText(settings.printer)}};
    toml::table profile;
    for (const auto& [name, value] : ProfileSettings(settings.profile)) {
        // These two texts are stored as real TOML booleans, without quotes; ValueText turns them
        // back into the same texts on reading.
        if (value == "true" || value == "false") {
            profile.insert(name, value == "true");
        } else {
            profile.insert(name, value);
        }
    }
    toml::table drives;
    for (const auto& [letter, drive] : settings.drives) {
        toml::table entry{{"folder", drive.folder.string()}};
        // A drive that is not a diskette gets neither key, so on reading it takes the DriveSetting
        // defaults: no diskette, inserted true.
        if (drive.diskette) {
            entry.insert("diskette", true);
            entry.insert("inserted", drive.inserted);
        }
        drives.insert(std::string(1, letter), entry);
    }
    toml::array environment;
    for (const auto& [name, value] : settings.environment.variables()) {
        environment.push_back(name + "=" + value);
    }
    // The insert copies the array, so it has to come after the loop that fills it.
    machine.insert("environment", environment);

    const MachineState& state = file.state;
    // Times are saved as plain counts of their own unit, except savedAt, which is first cut to
    // whole microseconds since the clock's epoch.
    toml::table saved{
        {"machineTime", static_cast<std::int64_t>(state.machineTime.count())},
        {"savedAt", static_cast<std::int64_t>(std::chrono::duration_cast<std::chrono::microseconds>(
                                                  state.savedAt.time_since_epoch())
                                                  .count())},
        {"cmos", Hex(state.chip.registers.data(), state.chip.registers.size())},
        {"cmosIndex", static_cast<std::int64_t>(state.chip.selectedIndex)},
        {"cmosLastUpdate", static_cast<std::int64_t>(state.chip.lastUpdate.count())},
        {"biosData", Hex(state.biosData.bytes.data(), state.biosData.bytes.size())},
        {"tickBase", state.biosData.tickBase},
        {"tickAnchor", static_cast<std::int64_t>(state.biosData.tickAnchor.count())},
        {"dosDayCount", static_cast<std::int64_t>(state.dos.dayCount)},
    };
    // The TOML table keeps its keys sorted, so the order given here does not affect the text, and
    // equal contents give equal text.
    toml::table root{
        {"machine", machine}, {"profile", profile}, {"drives", drives}, {"state", saved}};
    std::ostringstream out;
    out << kHeader << "\n" << root << "\n";
    return out.str();
}

namespace {

// The error of a file that is not TOML: its name, the line and what is wrong.
platform::TextResult<MachineFile> ParseErrorText(const std::string& source,
                                                 const toml::parse_error& error) {
    std::ostringstream out;
    // Lines count from 1, so a mistake in the second line gives "pc/machine.toml:2: " and the
    // description.
    out << source << ":" << error.source().begin.line << ": " << error.description();
    return platform::ErrorText(out.str());
}

// The settings and state of a parsed file, checked; `source` names the file
// in an error.
platform::TextResult<MachineFile> MachineFileOfTable(const toml::table& root,
                                                     const std::string& source) {
    Reader reader(root);
    MachineFile file;
    MachineSettings& settings = file.settings;

    const toml::table* machine = reader.Table("machine");
    if (!machine) {
        // If the name exists but is not a table, Table has already recorded that, and this message
        // is dropped.
        reader.Fail("machine", "is missing");
        return platform::ErrorText(reader.error());
    }
    if (auto name = reader.String(*machine, "machine", "profile", true)) {
        auto profile = ProfileByName(*name);
        if (!profile) {
            reader.FailWith("setting machine.profile: unknown profile \"" + *name +
                            "\" (horvil-pc profiles lists them)");
        } else {
            // This replaces the whole profile, so it must happen before the [profile] entries are
            // applied on top of it.
            settings.profile = *profile;
        }
    }
    // An absent setting keeps the default from MachineSettings, as with the printer below.
    if (const toml::node* boot = machine->get("bootFromDiskette")) {
        if (!boot->is_boolean()) {
            reader.Fail("machine.bootFromDiskette", "is not true or false");
        } else {
            settings.bootFromDiskette = boot->as_boolean()->get();
        }
    }
    if (auto printer = reader.String(*machine, "machine", "printer", false)) {
        if (auto parsed = ParsePrinter(*printer)) {
            settings.printer = *parsed;
        } else {
            reader.FailWith("setting machine.printer: \"" + *printer +
                            "\" is not file, lp, lp:DESTINATION or none");
        }
    }
    if (const toml::node* environment = machine->get("environment")) {
        if (!environment->is_array()) {
            reader.Fail("machine.environment", "is not a list of NAME=VALUE texts");
        } else {
            for (const toml::node& entry : *environment->as_array()) {
                // An entry that is not a string becomes empty text, which has no equals sign and
                // so fails the same check.
                const std::string text = entry.is_string() ? entry.as_string()->get() : "";
                // The split is at the first equals sign: "A=B=C" sets A to "B=C", and "A=" sets an
                // empty value. "=B" is refused because the name would be empty.
                const auto equals = text.find('=');
                if (equals == std::string::npos || equals == 0) {
                    reader.Fail("machine.environment", "holds an entry that is not NAME=VALUE");
                    break;
                }
                settings.environment.Set(text.substr(0, equals), text.substr(equals + 1));
            }
        }
    }
    if (const toml::table* profile = reader.Table("profile")) {
        for (const auto& [key, value] : *profile) {
            // Each entry changes one setting of the profile chosen above, so entries that are left
            // out keep that profile's values.
            if (const platform::TextStatus applied =
                    ApplyProfileSetting(settings.profile, key.str(), ValueText(value));
                !applied) {
                reader.FailWith("setting profile." + std::string(key.str()) + ": " +
                                applied.error().text());
            }
        }
    }
    if (const toml::table* drives = reader.Table("drives")) {
        for (const auto& [key, value] : *drives) {
            const std::string letterText(key.str());
            const std::string section = "drives." + letterText;
            // The cast matters because isalpha is undefined for a negative char, which a non-ASCII
            // key can hold.
            if (letterText.size() != 1 ||
                !std::isalpha(static_cast<unsigned char>(letterText[0]))) {
                reader.Fail(section, "is not a drive letter");
                continue;
            }
            if (!value.is_table()) {
                reader.Fail(section, "is not a table");
                continue;
            }
            const toml::table& entry = *value.as_table();
            DriveSetting drive;
            if (auto folder = reader.String(entry, section, "folder", true)) {
                drive.folder = *folder;
            }
            if (const toml::node* diskette = entry.get("diskette")) {
                drive.diskette = diskette->value_or(false);
            }
            if (const toml::node* inserted = entry.get("inserted")) {
                drive.inserted = inserted->value_or(true);
            }
            const char letter =
                static_cast<char>(std::toupper(static_cast<unsigned char>(letterText[0])));
            // Letters are stored in upper case. TOML treats "C" and "c" as different keys, but
            // both land on the same drive, and the one visited later replaces the other.
            settings.drives[letter] = drive;
        }
    }
    if (const toml::table* state = reader.Table("state")) {
        MachineState& saved = file.state;
        if (auto value = reader.Integer(*state, "state", "machineTime")) {
            saved.machineTime = MachineTime(*value);
        }
        if (auto value = reader.Integer(*state, "state", "savedAt")) {
            // The host clock counts finer than microseconds: a time it cannot
            // hold (before 1677 or after 2262) is refused.
            constexpr std::int64_t kLatest = std::chrono::duration_cast<std::chrono::microseconds>(
                                                 std::chrono::system_clock::duration::max())
                                                 .count();
            if (*value < -kLatest || *value > kLatest) {
                reader.Fail("state.savedAt", "is out of range");
            } else {
                // On a clock that counts nanoseconds this multiplies by 1000, so it must stay
                // behind the range check: 17982212928412737 would overflow 64 bits.
                saved.savedAt =
                    std::chrono::system_clock::time_point(std::chrono::microseconds(*value));
            }
        }
        if (auto value = reader.String(*state, "state", "cmos", true)) {
            if (!ParseHex(*value, saved.chip.registers)) {
                reader.Fail("state.cmos",
                            "is not " + std::to_string(kRegisterCount) + " hex bytes");
            }
        }
        if (auto value = reader.Integer(*state, "state", "cmosIndex")) {
            saved.chip.selectedIndex = static_cast<std::uint8_t>(*value & 0x7F);
        }
        if (auto value = reader.Integer(*state, "state", "cmosLastUpdate")) {
            saved.chip.lastUpdate = MachineTime(*value);
        }
        if (auto value = reader.String(*state, "state", "biosData", true)) {
            if (!ParseHex(*value, saved.biosData.bytes)) {
                reader.Fail("state.biosData",
                            "is not " + std::to_string(kBiosDataAreaSize) + " hex bytes");
            }
        }
        if (auto value = reader.Integer(*state, "state", "tickBase")) {
            saved.biosData.tickBase = *value;
        }
        if (auto value = reader.Integer(*state, "state", "tickAnchor")) {
            saved.biosData.tickAnchor = MachineTime(*value);
        }
        if (auto value = reader.Integer(*state, "state", "dosDayCount")) {
            // Checked before the cast, which would otherwise wrap 65536 round to day 0.
            if (*value < 0 || *value > 0xFFFF) {
                reader.Fail("state.dosDayCount", "is out of range");
            } else {
                saved.dos.dayCount = static_cast<std::uint16_t>(*value);
            }
        }
    } else {
        reader.Fail("state", "is missing");
    }
    // The one gate for all problems recorded above: a partly filled MachineFile never leaves this
    // function.
    if (!reader.error().empty()) {
        return platform::ErrorText(source + ": " + reader.error());
    }
    return file;
}

}  // namespace

platform::TextResult<MachineFile> ReadMachineFile(const std::filesystem::path& path) {
    toml::table root;
    try {
        // A file that cannot be opened also arrives as a parse_error, so it is returned as an
        // error text like a syntax mistake.
        root = toml::parse_file(path.string());
    } catch (const toml::parse_error& error) {
        return ParseErrorText(path.string(), error);
    }
    return MachineFileOfTable(root, path.string());
}

platform::TextResult<MachineFile> ParseMachineFileText(std::string_view text,
                                                       const std::string& source) {
    toml::table root;
    try {
        // The source is only a label for positions; nothing is opened under that name.
        root = toml::parse(text, source);
    } catch (const toml::parse_error& error) {
        return ParseErrorText(source, error);
    }
    return MachineFileOfTable(root, source);
}

platform::TextStatus WriteMachineFile(const std::filesystem::path& path, const MachineFile& file) {
    // The temporary text lives until the call returns, which is as long as the string_view
    // parameter needs it.
    return ReplaceFileAtomically(path, MachineFileText(file));
}

}  // namespace horvil::sim
