// The reading of scenario files: every key into its place, the cases of a
// table laid over the keys they share, and every mistake of a file (a key
// unknown or misspelt, a value of the wrong type, a needed key missing) a
// problem that names the file and the key; and the suite's folder, where a
// folder without a scenario and a suite without any are problems too.
#include "scenario.h"

#include <gtest/gtest.h>

#include <fstream>

#include "testing/programs/host_folders.h"

namespace horvil::scenarios {
namespace {

namespace fs = std::filesystem;

// The last part of the folder, "sample", is the name expected for a file without cases, and kFile
// is how each problem line of these texts must start.
const fs::path kFolder = "/nowhere/sample";
const std::string kFile = "/nowhere/sample/scenario.toml";

// The one scenario of `text`; a failure when there is not exactly one.
Scenario OnlyScenario(const std::string& text) {
    // EXPECT is used because ASSERT cannot return from a function that has a result. A wrong count
    // or a problem is recorded as a failure, and the caller goes on with what it is given.
    const auto entries = ReadScenarioText(text, kFolder);
    EXPECT_EQ(entries.size(), 1u);
    if (entries.empty()) {
        return {};
    }
    for (const std::string& problem : entries[0].problems) {
        ADD_FAILURE() << problem;
    }
    // A default Scenario stands in for one that was not read, so the caller's checks fail one by
    // one instead of reading an empty optional.
    return entries[0].scenario.value_or(Scenario{});
}

// Values are chosen to differ from the defaults where there is one (max-boots is 2, not 8;
// autoexec-kept is false, not true), so a key that is read but not stored shows up. TOML keeps
// backslashes in single quotes as they are and resolves escapes in double quotes, so "/CZ\r\n"
// ends in a real carriage return and line feed. A new key of the format belongs both in this text
// and in the checks below.
TEST(ScenarioTextTest, EveryKeyGoesIntoItsPlace) {
    const Scenario s = OnlyScenario(R"(
description = "every key"
profile = "clamps-year"
date = "1999-12-31"
time = "23:59:00"
no-autoexec = true
network = "e"
diskette = true
install = ['A:\', 'E:\']

[[file]]
path = 'C:\Y2K\Y2KMD.DAT'
text = "/CZ\r\n"

[[before]]
tail = "/CZU"
keys = "killed.txt"
exit = 3

[run]
tail = "/C"
keys = "keys.txt"
cwd = 'A:\'
env = ["windir=C:\\WINDOWS"]
boot = true
max-boots = 2

[expect]
exit = 1
screen = ["All tests were completed"]
screen-absent = ["This Computer Is"]
category = "Five"
category-on-screen = false
database = 'C:\Y2K\HORVIL.DAT'
lines = 3
absent = ['C:\~AUTOEXE.Y2K']
present = ['C:\Y2K\Y2KATAAA.RPT']
autoexec-kept = false
clocks-actual = false
log = 'C:\Y2K\HORVIL.LOG'
log-lines = ["Initializing variables", "Saving date"]
log-sessions = 2
tones = 0

[[expect.file]]
path = 'C:\AUTOEXEC.BAT'
contains = ["@Rem one\r\n", "two"]

[expect.fields]
"Test #1" = "Pass #1"
"Finish Flag" = "Complete"
)");
    EXPECT_EQ(s.name, "sample");
    EXPECT_EQ(s.folder, kFolder);
    EXPECT_EQ(s.description, "every key");
    EXPECT_EQ(s.profile, "clamps-year");
    EXPECT_EQ(s.date, "1999-12-31");
    EXPECT_EQ(s.time, "23:59:00");
    EXPECT_TRUE(s.noAutoexec);
    // The file says "e": the drive letter is stored in upper case.
    EXPECT_EQ(s.networkDrive, 'E');
    EXPECT_TRUE(s.diskette);
    EXPECT_EQ(s.install, (std::vector<std::string>{"A:\\", "E:\\"}));
    // The size is asserted before the element is used, here and for the other lists, since an
    // index into an empty vector is undefined.
    ASSERT_EQ(s.files.size(), 1u);
    EXPECT_EQ(s.files[0].dosPath, "C:\\Y2K\\Y2KMD.DAT");
    EXPECT_EQ(s.files[0].text, "/CZ\r\n");
    ASSERT_EQ(s.before.size(), 1u);
    EXPECT_EQ(s.before[0].tail, "/CZU");
    EXPECT_EQ(s.before[0].keys, "killed.txt");
    EXPECT_EQ(s.before[0].exitCode, 3);
    EXPECT_EQ(s.run.tail, "/C");
    EXPECT_EQ(s.run.keys, "keys.txt");
    EXPECT_EQ(s.run.cwd, "A:\\");
    EXPECT_EQ(s.run.environment, (std::vector<std::string>{"windir=C:\\WINDOWS"}));
    EXPECT_TRUE(s.run.boot);
    EXPECT_EQ(s.run.maxBoots, 2);
    EXPECT_EQ(s.exitCode, 1);
    EXPECT_EQ(s.screenTexts, (std::vector<std::string>{"All tests were completed"}));
    EXPECT_EQ(s.screenAbsent, (std::vector<std::string>{"This Computer Is"}));
    EXPECT_EQ(s.category, "Five");
    EXPECT_FALSE(s.categoryOnScreen);
    EXPECT_EQ(s.database, "C:\\Y2K\\HORVIL.DAT");
    EXPECT_EQ(s.databaseLines, 3);
    EXPECT_EQ(s.absent, (std::vector<std::string>{"C:\\~AUTOEXE.Y2K"}));
    EXPECT_EQ(s.present, (std::vector<std::string>{"C:\\Y2K\\Y2KATAAA.RPT"}));
    EXPECT_FALSE(s.autoexecKept);
    EXPECT_FALSE(s.clocksActual);
    EXPECT_EQ(s.log, "C:\\Y2K\\HORVIL.LOG");
    EXPECT_EQ(s.logLines, (std::vector<std::string>{"Initializing variables", "Saving date"}));
    EXPECT_EQ(s.logSessions, 2);
    // Zero is a value that was given, not a missing one: an unset optional would not equal 0, and
    // the runner then checks that no tone sounded.
    EXPECT_EQ(s.tones, 0);
    // One expect.file table with two texts becomes two entries with the same path, so each text is
    // looked for, and reported, on its own.
    ASSERT_EQ(s.contents.size(), 2u);
    EXPECT_EQ(s.contents[0].dosPath, "C:\\AUTOEXEC.BAT");
    EXPECT_EQ(s.contents[0].text, "@Rem one\r\n");
    EXPECT_EQ(s.contents[1].text, "two");
    EXPECT_EQ(s.fields, (std::map<std::string, std::string>{{"Test #1", "Pass #1"},
                                                            {"Finish Flag", "Complete"}}));
}

// This pins the defaults that scenario files rely on without saying so; changing one changes the
// meaning of every file that leaves the key out. The empty [run] must stay, as a file without that
// table is refused.
TEST(ScenarioTextTest, TheNeededKeysAloneLeaveEverythingElseAsARunFromTheHomeFolder) {
    const Scenario s = OnlyScenario(
        "description = \"few keys\"\nprofile = \"carries-century\"\n"
        "[run]\n[expect]\nexit = 0\n");
    EXPECT_EQ(s.date, "1999-03-12");
    EXPECT_EQ(s.time, "10:20:30");
    // Unset optionals mean that the runner skips the check or feature, which is not the same as an
    // empty or zero value.
    EXPECT_FALSE(s.networkDrive);
    EXPECT_EQ(s.run.tail, "");
    EXPECT_FALSE(s.run.keys);
    EXPECT_EQ(s.run.cwd, "C:\\Y2K");
    EXPECT_FALSE(s.run.boot);
    EXPECT_EQ(s.run.maxBoots, 8);
    // These two checks are on unless a scenario turns them off, so a run that changes AUTOEXEC.BAT
    // or the clocks for good has to say so.
    EXPECT_TRUE(s.autoexecKept);
    EXPECT_TRUE(s.clocksActual);
    // On by default, but without effect until a category is named.
    EXPECT_TRUE(s.categoryOnScreen);
    EXPECT_FALSE(s.category);
    EXPECT_FALSE(s.database);
    EXPECT_FALSE(s.tones);
    EXPECT_TRUE(s.fields.empty());
}

// A file with one mistake, and the problem line that must name it.
struct MistakeCase {
    // For a mistake that leads to more than one problem; the lines are given in the order in which
    // the reader must report them.
    MistakeCase(std::string caseName, std::string caseText, std::vector<std::string> lines)
        : name(std::move(caseName)), text(std::move(caseText)), problems(std::move(lines)) {}
    // The usual case of a single problem, wrapped into a list of one so that the test compares
    // lists in both cases.
    MistakeCase(std::string caseName, std::string caseText, std::string line)
        : MistakeCase(std::move(caseName), std::move(caseText), std::vector{std::move(line)}) {}
    std::string name;
    std::string text;
    std::vector<std::string> problems;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// MistakeCase. Without it a failure would print the bytes of the object.
void PrintTo(const MistakeCase& mistake, std::ostream* out) {
    *out << mistake.name;
}

// A scenario that is right, `change` put in at its end (after [expect]).
const std::string kRightStart =
    "description = \"a run\"\n"  // line 1
    "profile = \"carries-century\"\n"
    "[run]\n"
    "tail = \"/C\"\n"
    "[expect]\n"  // line 5
    "exit = 0\n";

class ScenarioMistakeTest : public ::testing::TestWithParam<MistakeCase> {};

// The whole list is compared, so a problem too many fails as well as one too few. The entry must
// keep its name even without a scenario, for the failing test to be found by it.
TEST_P(ScenarioMistakeTest, TheFileFailsWithAProblemNamingFileAndKey) {
    const auto entries = ReadScenarioText(GetParam().text, kFolder);
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].name, "sample");
    EXPECT_FALSE(entries[0].scenario);
    EXPECT_EQ(entries[0].problems, GetParam().problems);
}

INSTANTIATE_TEST_SUITE_P(
    ScenarioText, ScenarioMistakeTest,
    ::testing::Values(
        MistakeCase{"MisspeltKey", kRightStart + "categroy = \"Two\"\n",
                    kFile + ":7: unknown key expect.categroy"},
        MistakeCase{"MisspeltKeyAtTheTop", "profil = \"x\"\n" + kRightStart,
                    kFile + ":1: unknown key profil"},
        MistakeCase{"MisspeltKeyOfTheRun",
                    "description = \"a run\"\nprofile = \"x\"\n[run]\ntial = \"/C\"\n"
                    "[expect]\nexit = 0\n",
                    kFile + ":4: unknown key run.tial"},
        MistakeCase{"ExitOfTheRunBelongsToExpect",
                    "description = \"a run\"\nprofile = \"x\"\n[run]\nexit = 1\n"
                    "[expect]\nexit = 0\n",
                    kFile + ":4: unknown key run.exit"},
        MistakeCase{"MisspeltKeyOfAnEarlierRun",
                    kRightStart + "[[before]]\ntail = \"/CZU\"\n[[before]]\nexits = 3\n",
                    kFile + ":10: unknown key before[1].exits"},
        MistakeCase{"MisspeltKeyOfAFileToCheck",
                    kRightStart + "[[expect.file]]\npath = 'C:\\A.BAT'\ncontain = [\"x\"]\n",
                    {kFile + ": expect.file[0].contains is missing",
                     kFile + ":9: unknown key expect.file[0].contain"}},
        MistakeCase{"UnknownTable", kRightStart + "[expect.field]\n\"Test #1\" = \"Pass #1\"\n",
                    kFile + ":7: unknown key expect.field"},
        MistakeCase{"NumberAsText", kRightStart + "lines = \"2\"\n",
                    kFile + ":7: expect.lines must be an integer, not a string"},
        MistakeCase{"TextAsList", kRightStart + "screen = \"All tests were completed\"\n",
                    kFile + ":7: expect.screen must be an array, not a string"},
        MistakeCase{"NumberInAList", kRightStart + "absent = ['C:\\A.BAT', 2]\n",
                    kFile + ":7: expect.absent[1] must be a string, not an integer"},
        MistakeCase{"FieldNotText",
                    kRightStart + "database = 'C:\\H.DAT'\n[expect.fields]\n"
                                  "\"Test #1\" = 1\n",
                    kFile + ":9: expect.fields.Test #1 must be a string, not an integer"},
        MistakeCase{"FlagAsText", kRightStart + "clocks-actual = \"no\"\n",
                    kFile + ":7: expect.clocks-actual must be true or false, not a string"},
        MistakeCase{"TableAsValue",
                    "description = \"a run\"\nprofile = \"x\"\nrun = \"/C\"\n[expect]\nexit = 0\n",
                    kFile + ":3: run must be a table, not a string"},
        MistakeCase{"NoDescription", "profile = \"x\"\n[run]\n[expect]\nexit = 0\n",
                    kFile + ": description is missing"},
        MistakeCase{"NoRun", "description = \"a run\"\nprofile = \"x\"\n[expect]\nexit = 0\n",
                    kFile + ": run is missing"},
        MistakeCase{"NoExitStatus", "description = \"a run\"\nprofile = \"x\"\n[run]\n[expect]\n",
                    kFile + ": expect.exit is missing"},
        MistakeCase{"NoTextOfAFile", kRightStart + "[[file]]\npath = 'C:\\A.BAT'\n",
                    kFile + ": file[0].text is missing"},
        MistakeCase{"NoSuchCategory", kRightStart + "category = \"Seven\"\n",
                    kFile + ": expect.category must be One, Two, Three, Four, Five or Six, not "
                            "\"Seven\""},
        MistakeCase{"LinesWithoutDatabase", kRightStart + "lines = 2\n",
                    kFile + ": expect.lines and expect.fields need expect.database"},
        MistakeCase{"LogLinesWithoutLog", kRightStart + "log-lines = [\"Saving date\"]\n",
                    kFile + ": expect.log-lines and expect.log-sessions need expect.log"},
        MistakeCase{"NetworkNotALetter", "network = \"DE\"\n" + kRightStart,
                    kFile + ": network must be one drive letter, not \"DE\""}),
    [](const ::testing::TestParamInfo<MistakeCase>& param) { return param.param.name; });

TEST(ScenarioTextTest, TomlThatDoesNotParseNamesFileAndLine) {
    const auto entries = ReadScenarioText(kRightStart + "lines = = 2\n", kFolder);
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_FALSE(entries[0].scenario);
    ASSERT_EQ(entries[0].problems.size(), 1u);
    EXPECT_EQ(entries[0].problems[0].rfind(kFile + ":7: ", 0), 0u) << entries[0].problems[0];
}

// Two cases over shared keys: the first overrides a value, a list and one
// field, the second adds a field and keys of its own.
const std::string kTwoCases = R"(
date = "1999-03-12"
[run]
tail = "/C /Z"
[expect]
exit = 0
screen = ["Ready to reboot and restore configuration"]
database = 'C:\Y2K\Horvil.Dat'
[expect.fields]
"Command line" = '/C /Z'
"Boot Disk" = 'C:'

# The first case's outcome, worked out.
[[case]]
name = "profile-carries-century-zoom"
description = "carries"
profile = "carries-century"
expect.category = "One"
expect.screen = ["All tests were completed"]
[case.expect.fields]
"Test #11" = 'N/A #11'
"Boot Disk" = ''

[[case]]
name = "profile-clamps-year-login"
description = "clamps"
profile = "clamps-year"
run.keys = "clamps-year.txt"
[case.expect]
category = "Three"
fields."Machine Identifier" = 'Desk PC clamps-year'
)";

// Tables are merged key by key at every depth, while a list is replaced as a whole. Each case
// starts from the shared keys afresh, so nothing that one case sets may appear in the other.
TEST(ScenarioCasesTest, EachCaseIsTheSharedKeysWithItsOwnLaidOver) {
    const auto entries = ReadScenarioText(kTwoCases, kFolder);
    ASSERT_EQ(entries.size(), 2u);
    for (const auto& entry : entries) {
        // The streamed text is evaluated only when the check fails, and then there is a first
        // problem to show.
        EXPECT_TRUE(entry.problems.empty()) << entry.problems.front();
        ASSERT_TRUE(entry.scenario) << entry.name;
        EXPECT_EQ(entry.scenario->name, entry.name);
        EXPECT_EQ(entry.scenario->folder, kFolder);
        EXPECT_EQ(entry.scenario->date, "1999-03-12");
        // The second case writes run.keys, which must add to the shared [run] table and not
        // replace it, or the tail would be lost here.
        EXPECT_EQ(entry.scenario->run.tail, "/C /Z");
        EXPECT_EQ(entry.scenario->database, "C:\\Y2K\\Horvil.Dat");
    }
    const Scenario& carries = *entries[0].scenario;
    EXPECT_EQ(entries[0].name, "profile-carries-century-zoom");
    EXPECT_EQ(carries.description, "carries");
    EXPECT_EQ(carries.profile, "carries-century");
    EXPECT_EQ(carries.category, "One");
    // The case's list takes the place of the shared one; the shared text about rebooting must not
    // remain beside it.
    EXPECT_EQ(carries.screenTexts, (std::vector<std::string>{"All tests were completed"}));
    EXPECT_FALSE(carries.run.keys);
    // "Command line" comes from the shared fields, "Boot Disk" is the case's own value over the
    // shared one, and "Test #11" is added.
    EXPECT_EQ(carries.fields,
              (std::map<std::string, std::string>{
                  {"Command line", "/C /Z"}, {"Boot Disk", ""}, {"Test #11", "N/A #11"}}));

    const Scenario& clamps = *entries[1].scenario;
    EXPECT_EQ(entries[1].name, "profile-clamps-year-login");
    EXPECT_EQ(clamps.profile, "clamps-year");
    EXPECT_EQ(clamps.category, "Three");
    EXPECT_EQ(clamps.run.keys, "clamps-year.txt");
    EXPECT_EQ(clamps.screenTexts,
              (std::vector<std::string>{"Ready to reboot and restore configuration"}));
    // "Boot Disk" is still the shared 'C:', though the case before laid another value over it.
    EXPECT_EQ(clamps.fields,
              (std::map<std::string, std::string>{{"Command line", "/C /Z"},
                                                  {"Boot Disk", "C:"},
                                                  {"Machine Identifier", "Desk PC clamps-year"}}));
}

// `from` replaced by `to` in the two cases' text, once.
std::string TwoCasesWith(const std::string& from, const std::string& to) {
    // Works on a copy, so the tests do not affect each other, and replaces the first occurrence
    // only. A replacement without a line break leaves the line numbers as they are in kTwoCases.
    // Text that is not found is a failure, since the test would otherwise run on the unchanged
    // cases.
    std::string text = kTwoCases;
    const auto at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    return at == std::string::npos ? text : text.replace(at, from.size(), to);
}

TEST(ScenarioCasesTest, AMistakeInOneCaseFailsThatCaseAloneAndNamesIt) {
    const auto entries = ReadScenarioText(TwoCasesWith("run.keys = ", "run.key = "), kFolder);
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_TRUE(entries[0].scenario);
    EXPECT_EQ(entries[1].name, "profile-clamps-year-login");
    EXPECT_FALSE(entries[1].scenario);
    EXPECT_EQ(entries[1].problems,
              std::vector<std::string>{kFile + ":28: case profile-clamps-year-login: unknown "
                                               "key run.key"});
}

TEST(ScenarioCasesTest, AMistakeInTheSharedKeysFailsEveryCase) {
    const auto entries = ReadScenarioText(TwoCasesWith("date = ", "dates = "), kFolder);
    ASSERT_EQ(entries.size(), 2u);
    for (const auto& entry : entries) {
        EXPECT_FALSE(entry.scenario);
        EXPECT_EQ(entry.problems, std::vector<std::string>{kFile + ":2: case " + entry.name +
                                                           ": unknown key dates"});
    }
}

TEST(ScenarioCasesTest, ACaseOfTheWrongTypeInOneLayerIsNamed) {
    const auto entries =
        ReadScenarioText(TwoCasesWith("expect.category = \"One\"", "expect.category = 1"), kFolder);
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].problems,
              std::vector<std::string>{kFile + ":18: case profile-carries-century-zoom: "
                                               "expect.category must be a string, not an "
                                               "integer"});
}

// A case without a name is called after its folder and its index from 0, so the second one is
// "sample-case-1" and can still be reported as a test. Its only problem is the name; the misspelt
// "nam" adds no second one.
TEST(ScenarioCasesTest, ACaseNeedsANameOfItsOwnAndOnlyACaseHasOne) {
    const auto unnamed = ReadScenarioText(
        TwoCasesWith("name = \"profile-clamps-year-login\"", "nam = \"clamps\""), kFolder);
    ASSERT_EQ(unnamed.size(), 2u);
    EXPECT_EQ(unnamed[1].name, "sample-case-1");
    EXPECT_FALSE(unnamed[1].scenario);
    ASSERT_EQ(unnamed[1].problems.size(), 1u);
    EXPECT_NE(unnamed[1].problems[0].find(": case [1]: name must be"), std::string::npos)
        << unnamed[1].problems[0];

    // A name that is there but has capitals and a blank is refused like a missing one.
    const auto badName = ReadScenarioText(
        TwoCasesWith("name = \"profile-clamps-year-login\"", "name = \"Clamps Year\""), kFolder);
    ASSERT_EQ(badName.size(), 2u);
    EXPECT_FALSE(badName[1].scenario);

    const auto sharedName =
        ReadScenarioText(TwoCasesWith("date = ", "name = \"all\"\ndate = "), kFolder);
    ASSERT_EQ(sharedName.size(), 2u);
    EXPECT_FALSE(sharedName[0].scenario);
    EXPECT_EQ(sharedName[0].problems,
              std::vector<std::string>{kFile + ":2: case profile-carries-century-zoom: unknown "
                                               "key name"});
}

// An empty array and a number both give one failing entry named after the folder, where a list
// without entries would let the file pass unnoticed. The line goes in front because behind
// kRightStart it would be read as expect.case.
TEST(ScenarioCasesTest, CasesThatAreNoTableOfCasesFailTheFile) {
    for (const std::string& text : {"case = []\n" + kRightStart, "case = 1\n" + kRightStart}) {
        const auto entries = ReadScenarioText(text, kFolder);
        ASSERT_EQ(entries.size(), 1u) << text;
        EXPECT_EQ(entries[0].name, "sample");
        EXPECT_FALSE(entries[0].scenario);
        ASSERT_EQ(entries[0].problems.size(), 1u);
        EXPECT_NE(entries[0].problems[0].find("case must be an array of tables"), std::string::npos)
            << entries[0].problems[0];
    }
}

// GoogleTest makes a new fixture object for each test, so each one starts with an empty folder of
// its own.
class ScenarioFolderTest : public ::testing::Test {
protected:
    void Write(const fs::path& relative, const std::string& text) {
        fs::create_directories((root() / relative).parent_path());
        // Binary mode keeps the line ends as the test gives them. The stream is a temporary that
        // closes at the end of the statement, so the file is complete before ReadScenarios looks
        // at it.
        std::ofstream(root() / relative, std::ios::binary) << text;
    }
    const fs::path& root() const { return scratch_.path(); }

private:
    test_support::TemporaryFolder scratch_{"horvil-scenarios"};
};

// The folders are written out of order, so the sorted result cannot come from the order of
// writing. Cases stand under their own names, not that of their folder "tables", and a plain file
// such as README.md beside the folders is passed over.
TEST_F(ScenarioFolderTest, FoldersAndCasesAreReadInTheOrderOfTheirNames) {
    Write("zeta/scenario.toml", kRightStart);
    Write("alpha/scenario.toml", kRightStart);
    Write("tables/scenario.toml", kTwoCases);
    Write("README.md", "not a scenario");
    const auto entries = ReadScenarios(root());
    std::vector<std::string> names;
    for (const auto& entry : entries) {
        EXPECT_TRUE(entry.scenario) << entry.name;
        names.push_back(entry.name);
    }
    EXPECT_EQ(names, (std::vector<std::string>{"alpha", "profile-carries-century-zoom",
                                               "profile-clamps-year-login", "zeta"}));
    // A case keeps the folder its file lies in, even though its name says nothing of it.
    EXPECT_EQ(entries[1].scenario->folder, root() / "tables");
}

TEST_F(ScenarioFolderTest, NoScenarioAtAllIsAProblemNeverAnEmptySuite) {
    const auto entries = ReadScenarios(root());
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_FALSE(entries[0].scenario);
    EXPECT_EQ(entries[0].problems,
              std::vector<std::string>{root().string() +
                                       ": no scenario here (a folder with a scenario.toml)"});

    // A folder that does not exist is told apart from an empty one by its text. The problem is
    // read with at(), which throws if there is none, as the count is not asserted here.
    const auto missing = ReadScenarios(root() / "gone");
    ASSERT_EQ(missing.size(), 1u);
    EXPECT_FALSE(missing[0].scenario);
    EXPECT_NE(missing[0].problems.at(0).find("cannot read the scenario folder"), std::string::npos)
        << missing[0].problems.at(0);
}

// A folder that holds other files but no scenario.toml is not skipped: its entry fails under the
// folder's name, and the right scenario beside it is still read.
TEST_F(ScenarioFolderTest, AFolderWithoutItsScenarioFileFailsUnderItsName) {
    Write("alpha/scenario.toml", kRightStart);
    Write("half-made/keys.txt", "key Enter\n");
    const auto entries = ReadScenarios(root());
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_TRUE(entries[0].scenario);
    EXPECT_EQ(entries[1].name, "half-made");
    EXPECT_FALSE(entries[1].scenario);
    EXPECT_EQ(entries[1].problems,
              std::vector<std::string>{(root() / "half-made").string() +
                                       ": a scenario folder without scenario.toml"});
}

// Test names must be unique, so the later scenario gets "-again" and fails. The folder
// profile-clamps-year-login sorts before "tables" and keeps the name, although it was written
// second. The finished list is in the order of the entries' names: the table's first case stands
// ahead of the folder's scenario.
TEST_F(ScenarioFolderTest, ANameTakenTwiceFailsTheSecond) {
    Write("tables/scenario.toml", kTwoCases);
    Write("profile-clamps-year-login/scenario.toml", kRightStart);
    const auto entries = ReadScenarios(root());
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0].name, "profile-carries-century-zoom");
    EXPECT_EQ(entries[1].name, "profile-clamps-year-login");
    EXPECT_TRUE(entries[1].scenario);
    EXPECT_EQ(entries[2].name, "profile-clamps-year-login-again");
    EXPECT_FALSE(entries[2].scenario);
    // The problem names both sides: the file whose case lost the name and the folder that holds
    // it.
    EXPECT_EQ(
        entries[2].problems,
        std::vector<std::string>{(root() / "tables" / "scenario.toml").string() +
                                 ": the name profile-clamps-year-login is taken by a scenario of " +
                                 (root() / "profile-clamps-year-login").string()});
}

}  // namespace
}  // namespace horvil::scenarios
