// What a headless run prints and writes for people and scripts: the summary
// line (and its JSON object, read back by python3's JSON parser), the
// program's own error screen on standard error, the tones as a WAV file and
// as lines, and boot's screen file.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <regex>

#include "program_run.h"

namespace horvil::e2e {
namespace {

// A machine that passes without a restart, on a fixed date and time.
class HeadlessOutputTest : public ::testing::Test {
protected:
    // GoogleTest builds a new fixture for each test, so each gets its own machine. The check is an
    // EXPECT because the ASSERT macros return from the function, which a constructor does not
    // allow; a failed create is reported and the test body still runs.
    HeadlessOutputTest() {
        const ProgramResult create =
            RunProgram({HORVIL_PC_PROGRAM, "create", machine().string(), "--profile",
                        "carries-century", "--date", "1999-03-12", "--time", "10:20:30"});
        EXPECT_EQ(create.exitCode(), 0) << create.err;
    }
    fs::path machine() const { return home_.path() / "pc"; }
    fs::path file(const std::string& name) const { return home_.path() / name; }

private:
    TemporaryFolder home_;
};

// NAME=VALUE fields of the summary line (values without quotes only).
std::map<std::string, std::string> FieldsOf(const std::string& line) {
    // A value ends at a blank, a quote or a newline, so category=One gives "One" under "category",
    // while a value that opens with a quote gives no entry under its name. A path with a blank in
    // it would be cut short there. When a name comes twice, the later value stays.
    std::map<std::string, std::string> fields;
    static const std::regex field(R"(([a-z]+)=([^ "\n]+))");
    for (auto it = std::sregex_iterator(line.begin(), line.end(), field);
         it != std::sregex_iterator(); ++it) {
        fields[(*it)[1]] = (*it)[2];
    }
    return fields;
}

TEST_F(HeadlessOutputTest, FinishedRunEndsWithOneSummaryLineNamingItsFiles) {
    const ProgramResult run =
        RunProgram({HORVIL_PC_PROGRAM, "run", machine().string(), "--headless", "--", "/CZ"});
    ASSERT_EQ(run.exitCode(), 0) << run.err;
    EXPECT_EQ(run.err, "");
    ASSERT_EQ(std::count(run.out.begin(), run.out.end(), '\n'), 1) << run.out;
    // Calling rfind with position 0 tests for a prefix: a match can begin only at the first byte.
    // Together with the single newline counted above, this rules out other lines before the
    // summary.
    ASSERT_EQ(run.out.rfind("horvil: ended=final category=One flag=Complete report=", 0), 0u)
        << run.out;
    // Not const, because operator[] adds an empty string for a name that is not there. A missing
    // field thus fails its comparison instead of throwing.
    auto fields = FieldsOf(run.out);
    EXPECT_EQ(fields["status"], "0");
    const fs::path drive = machine() / "drives" / "C" / "Y2K";
    EXPECT_EQ(fields["database"], (drive / "Horvil.Dat").string());
    EXPECT_EQ(fs::path(fields["report"]).parent_path(), drive);
    const std::string report = ReadWholeFile(fields["report"]);
    EXPECT_NE(report.find("Category One:"), std::string::npos) << report;
}

TEST_F(HeadlessOutputTest, JsonSummaryIsOneObjectThatAJsonParserReads) {
    const ProgramResult run = RunProgram(
        {HORVIL_PC_PROGRAM, "run", machine().string(), "--headless", "--json", "--", "/CZ"});
    ASSERT_EQ(run.exitCode(), 0) << run.err;
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before python3 opens it.
    std::ofstream(file("summary.json"), std::ios::binary) << run.out;
    // The parser prints the fields it read, one a line, in a fixed order.
    const ProgramResult parsed =
        RunProgram({"/usr/bin/python3", "-c",
                    "import json,sys\n"
                    "lines=open(sys.argv[1]).read().splitlines()\n"
                    "assert len(lines)==1, lines\n"
                    "o=json.loads(lines[0])\n"
                    "print(sorted(o))\n"
                    "for k in ('ended','category','flag','status'): print(k, repr(o[k]))\n"
                    "print(o['database'].endswith('/Horvil.Dat'), o['report'] is not None)\n",
                    file("summary.json").string()});
    ASSERT_EQ(parsed.exitCode(), 0) << parsed.err << run.out;
    // The first line pins the full set of keys, so an added or dropped field fails here. The
    // values are printed with repr, which tells the number 0 from the string '0'.
    EXPECT_EQ(parsed.out,
              "['category', 'database', 'ended', 'flag', 'message', 'report', 'status']\n"
              "ended 'final'\ncategory 'One'\nflag 'Complete'\nstatus 0\nTrue True\n");
}

TEST_F(HeadlessOutputTest, ProgramsCommandLineErrorScreenGoesToStandardError) {
    const ProgramResult run = RunProgram(
        {HORVIL_PC_PROGRAM, "run", machine().string(), "--headless", "--json", "--", "/CQZ"});
    EXPECT_EQ(run.exitCode(), 2);
    EXPECT_NE(run.err.find("Command line error"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find(">Horvil /CQZ"), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find("\n\n"), std::string::npos) << "blank rows are dropped:\n" << run.err;
    // The summary is still written after an error, on standard output and apart from the screen,
    // so a script can parse it. Fields without a value are null and do not drop out.
    EXPECT_EQ(run.out,
              "{\"ended\":\"error\",\"category\":null,\"flag\":null,\"report\":null,"
              "\"database\":null,\"message\":null,\"status\":2}\n");
}

// No program start, no summary: only the line that says why.
TEST_F(HeadlessOutputTest, RunThatCannotBeginHasNoSummary) {
    const ProgramResult run =
        RunProgram({HORVIL_PC_PROGRAM, "run", file("none").string(), "--headless", "--", "/CZ"});
    EXPECT_EQ(run.exitCode(), 4);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err.rfind("horvil-pc: ", 0), 0u) << run.err;
}

// Reads four bytes, lowest first, by starting at the highest: 22 56 00 00 (hex) builds 0, 0, 0x56,
// then 0x5622, which is 22050. The cast to unsigned char keeps a byte of 0x80 or more from being
// sign-extended over the bits already gathered. Reading past the end throws, through at().
std::uint32_t Little32(const std::string& bytes, std::size_t at) {
    std::uint32_t value = 0;
    for (int i = 3; i >= 0; --i) {
        value = value << 8 | static_cast<unsigned char>(bytes.at(at + static_cast<std::size_t>(i)));
    }
    return value;
}

TEST_F(HeadlessOutputTest, TonesGoToAWavFileAndToALogThatAgree) {
    // Two machines made alike run alike on virtual time: one writes the
    // log, the other the WAV file.
    const ProgramResult twin =
        RunProgram({HORVIL_PC_PROGRAM, "create", file("twin").string(), "--profile",
                    "carries-century", "--date", "1999-03-12", "--time", "10:20:30"});
    ASSERT_EQ(twin.exitCode(), 0) << twin.err;
    const ProgramResult logged =
        RunProgram({HORVIL_PC_PROGRAM, "run", machine().string(), "--headless", "--sound",
                    "log:" + file("tones.log").string(), "--", "/CZ"});
    ASSERT_EQ(logged.exitCode(), 0) << logged.err;
    const ProgramResult rendered =
        RunProgram({HORVIL_PC_PROGRAM, "run", file("twin").string(), "--headless", "--sound",
                    "wav:" + file("tones.wav").string(), "--", "/CZ"});
    ASSERT_EQ(rendered.exitCode(), 0) << rendered.err;

    const std::string log = ReadWholeFile(file("tones.log"));
    // The fractions have exactly six digits, so they can be read as whole microseconds: "1.000250"
    // becomes 1 * 1000000 + 250.
    static const std::regex line(R"((\d+)\.(\d{6}) s (\d+) Hz (\d+)\.(\d{6}) s (\d+) ticks)");
    std::uint64_t samples = 0;
    // Below any start time, so that a first tone at 0 passes the order check.
    long long previousStart = -1;
    int lines = 0;
    bool passTone = false;
    std::istringstream in(log);
    for (std::string text; std::getline(in, text); ++lines) {
        std::smatch m;
        ASSERT_TRUE(std::regex_match(text, m, line)) << text;
        const long long start = std::stoll(m[1]) * 1000000 + std::stoll(m[2]);
        const long long duration = std::stoll(m[4]) * 1000000 + std::stoll(m[5]);
        // Equal starts are allowed; only a step back in time fails.
        EXPECT_GE(start, previousStart) << text;
        // A timer tick lasts 65536 periods of the timer's 1.193182 MHz input.
        EXPECT_NEAR(static_cast<double>(duration), std::stoi(m[6]) * 65536e6 / 1193182, 1.0)
            << text;
        previousStart = start;
        passTone = passTone || m[3] == "1000";
        // The product comes before the division and the fraction is dropped for each tone, not for
        // the sum: one tick of 54925 microseconds gives 1211 samples. The WAV check below needs
        // this same rounding. Time between tones that no log line covers adds nothing.
        samples += static_cast<std::uint64_t>(duration * 22050 / 1000000);
    }
    // An empty log would pass the loop without a single check.
    EXPECT_GT(lines, 3) << log;
    EXPECT_TRUE(passTone) << log;

    const std::string wav = ReadWholeFile(file("tones.wav"));
    // The fixed offsets below lie within these 44 header bytes; a shorter file must stop the test
    // here, before substr or at() throws.
    ASSERT_GE(wav.size(), 44u);
    EXPECT_EQ(wav.substr(0, 4), "RIFF");
    EXPECT_EQ(wav.substr(8, 8), "WAVEfmt ");
    EXPECT_EQ(Little32(wav, 24), 22050u);  // samples a second
    EXPECT_EQ(wav.substr(36, 4), "data");
    // The data size counts bytes, so equality with the sample count means one byte a sample, on
    // one channel.
    EXPECT_EQ(Little32(wav, 40), samples);
    EXPECT_EQ(wav.size(), 44u + samples);
    // The RIFF size leaves out its own four bytes and the four of the tag before it: with 5000
    // samples the file has 5044 bytes and the field holds 5036.
    EXPECT_EQ(Little32(wav, 4), wav.size() - 8);
}

TEST_F(HeadlessOutputTest, BootWritesTheMachinesScreenToTheScreenFile) {
    // Replaces the AUTOEXEC.BAT on drive C: and closes it before the boot starts. Binary mode
    // writes the CR LF pairs as given.
    std::ofstream(machine() / "drives" / "C" / "AUTOEXEC.BAT", std::ios::binary | std::ios::trunc)
        << "@echo off\r\necho The machine has started\r\n";
    const ProgramResult boot = RunProgram({HORVIL_PC_PROGRAM, "boot", machine().string(),
                                           "--headless", "--screen", file("screen.txt").string()});
    ASSERT_EQ(boot.exitCode(), 0) << boot.err;
    const std::string screen = ReadWholeFile(file("screen.txt"));
    EXPECT_EQ(screen.rfind("The machine has started", 0), 0u) << screen;
    // Every one of the 25 rows ends in a newline, blank ones included.
    EXPECT_EQ(std::count(screen.begin(), screen.end(), '\n'), 25) << screen;
    EXPECT_EQ(boot.out,
              "horvil: ended=prompt category=- flag=- report=- database=- message=- status=0\n");
}

// The manual page carries the settings list as the command prints it: every
// line of the list stands in the page (backslashes as roff writes them).
TEST(ProfileSettingsTest, ManualPageCarriesTheListTheCommandPrints) {
    const ProgramResult listed = RunProgram({HORVIL_PC_PROGRAM, "profiles", "--settings"});
    ASSERT_EQ(listed.exitCode(), 0) << listed.err;
    EXPECT_NE(listed.out.find("\npostCenturyRule\n"), std::string::npos) << listed.out;
    EXPECT_NE(listed.out.find("      clampYearBelow94  "), std::string::npos) << listed.out;
    const std::string manFolder = HORVIL_MAN_DIR;
    if (manFolder.empty()) {
        // The checks of the command's own output have already run by now; only the comparison with
        // the page is skipped.
        GTEST_SKIP() << "built without help2man: no manual pages";
    }
    const std::string page = ReadWholeFile(fs::path(manFolder) / "horvil-pc.1");
    // Searches below start from this heading, so a line that stands only earlier in the page does
    // not count. The order of the lines is not checked.
    const std::size_t section = page.find("PROFILE SETTINGS");
    ASSERT_NE(section, std::string::npos) << page;
    std::istringstream lines(listed.out);
    int found = 0;
    for (std::string line; std::getline(lines, line);) {
        if (line.empty()) {
            continue;
        }
        EXPECT_NE(page.find(line, section), std::string::npos) << line;
        ++found;
    }
    // Keeps a list that is nearly empty from passing because there was little to compare.
    EXPECT_GT(found, 20);
}

}  // namespace
}  // namespace horvil::e2e
