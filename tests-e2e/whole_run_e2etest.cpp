// A whole run in the terminal as a person makes it: `horvil-pc run MACHINE
// -- /C` on a pseudo terminal, every question answered with a key when its
// prompt shows, the login typed (and corrected once), on real time made
// faster so that the rollover waits stay short. A machine whose chip carries
// the century passes all ten tests, needs no restart and is rated "One".
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <map>

#include "terminal_session.h"

namespace horvil::e2e {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

constexpr const char* kPressAnyKey = "Press Any Key To Continue";
constexpr const char* kPressAnyKeyToClose = "Press any key to close";
constexpr const char* kReportQuestion = "F1 for report menu or any other key to finish";
constexpr int kStatusRow = 20;
constexpr int kStatusColumn = 15;
constexpr std::size_t kStatusWidth = 52;
constexpr int kPromptRow = 22;
constexpr int kFormColumn = 17;
constexpr milliseconds kReactionTime(100);
constexpr milliseconds kRepeatTime(700);

std::string Trimmed(std::string text) {
    const auto end = text.find_last_not_of(' ');
    return end == std::string::npos ? std::string() : text.substr(0, end + 1);
}

// A test of the grid: its cell (1-based, as the PC screen counts) and the
// outcome word it shows.
struct OutcomeCell {
    int test;
    int row;
    int column;
    const char* word;
};

// Every test passes on this machine; the rollover marks test 11 not needed.
constexpr OutcomeCell kCarriesCenturyCells[] = {
    {1, 8, 50, "Pass"},  {2, 10, 50, "Pass"},  {3, 12, 50, "Pass"},  {4, 16, 50, "Pass"},
    {5, 8, 55, "Pass"},  {6, 10, 55, "Pass"},  {7, 12, 55, "Pass"},  {8, 8, 60, "Pass"},
    {9, 10, 60, "Pass"}, {10, 12, 60, "Pass"}, {11, 18, 55, "N/A "},
};

// What the grid showed at one moment.
struct GridSnapshot {
    std::map<int, std::string> cells;         // test number -> its 4 characters
    std::map<int, std::string> wrongColours;  // test number -> what was wrong
    std::vector<std::string> rows;            // rows 5 to 19, columns 16 to 64
};

GridSnapshot TakeGrid(const PtySession& session) {
    GridSnapshot grid;
    for (const OutcomeCell& cell : kCarriesCenturyCells) {
        grid.cells[cell.test] = TextAt(session, cell.row, cell.column, 4);
        std::string wrong;
        if (!CellsInColours(session, cell.row, cell.column, 4, ansi::brightYellow, ansi::blue,
                            wrong)) {
            grid.wrongColours[cell.test] = wrong;
        }
    }
    for (int row = 5; row <= 19; ++row) {
        grid.rows.push_back(TextAt(session, row, 16, 49));
    }
    return grid;
}

class Operator {
public:
    explicit Operator(PtySession& session) : session_(session) {}

    std::string Status() const {
        return Trimmed(TextAt(session_, kStatusRow, kStatusColumn, kStatusWidth));
    }
    bool PromptShows(const char* text) const {
        return session_.RowText(kPromptRow - 1).find(text) != std::string::npos;
    }

    // Answers each question ("Press Any Key To Continue") with Enter until
    // `done` holds; `seen` is called once for each question, before the
    // answer. A question still shown a while after its answer gets the key
    // again (a key that came before the program emptied its keyboard buffer
    // is lost, as a person's would be).
    bool AnswerQuestionsUntil(const std::function<bool()>& done,
                              const std::function<void(const std::string&)>& seen,
                              milliseconds timeout) {
        const auto deadline = Clock::now() + timeout;
        std::string answered;
        auto answeredAt = Clock::now();
        std::string shown;
        auto shownAt = Clock::now();
        while (Clock::now() < deadline) {
            session_.ReadOutput(milliseconds(5));
            if (done()) {
                return true;
            }
            if (!PromptShows(kPressAnyKey)) {
                answered.clear();
                shown.clear();
                continue;
            }
            const std::string status = Status();
            if (status != shown) {
                shown = status;
                shownAt = Clock::now();
            }
            // A person reads the question before pressing the key.
            const bool read = Clock::now() - shownAt > kReactionTime;
            const bool again = status == answered && Clock::now() - answeredAt > kRepeatTime;
            if (read && (status != answered || again)) {
                if (status != answered) {
                    seen(status);
                    questions_.push_back(status);
                    log_ += std::to_string(
                                std::chrono::duration_cast<milliseconds>(Clock::now() - started_)
                                    .count()) +
                            " ms  " + status + "\n";
                } else {
                    ++repeats_;
                }
                session_.TypeKey(VTERM_KEY_ENTER);
                answered = status;
                answeredAt = Clock::now();
            }
        }
        return false;
    }

    // Waits until `text` stands at (row, column).
    bool WaitFor(int row, int column, const std::string& text,
                 milliseconds timeout = milliseconds(10000)) {
        return session_.PumpUntil(
            [&] { return TextAt(session_, row, column, text.size()) == text; }, timeout);
    }

    void Type(const std::string& text) {
        for (const char c : text) {
            session_.TypeCharacter(static_cast<unsigned char>(c));
        }
    }
    void Enter() { session_.TypeKey(VTERM_KEY_ENTER); }
    void Backspace(int times) {
        for (int i = 0; i < times; ++i) {
            session_.TypeKey(VTERM_KEY_BACKSPACE);
        }
    }

    const std::vector<std::string>& questions() const { return questions_; }
    // Each question with the time it came, for the messages of a failure.
    const std::string& log() const { return log_; }
    // How many answers had to be given twice.
    int repeats() const { return repeats_; }

private:
    PtySession& session_;
    std::vector<std::string> questions_;
    std::string log_;
    int repeats_ = 0;
    Clock::time_point started_ = Clock::now();
};

struct LoginField {
    const char* prompt;
    int row;
    const char* value;
};

constexpr LoginField kLogin[] = {
    {"Name of Installation: ", 9, "Harbour Office"},
    {"Name of operator: ", 10, "J. Okafor"},
    {"Your phone and ext.: ", 11, "555-0143 x12"},
    {"Identify this computer: ", 12, "Bench 7"},
};
constexpr const char* kCorrectedComputer = "Bench 8";
constexpr const char* kConfirmation = "Is this correct? (Y or N) ";
constexpr int kConfirmationRow = 13;

TEST(WholeRunTest, CarriesCenturyMachinePassesEveryTestAndIsRatedOne) {
    TemporaryFolder home;
    const fs::path machine = home.path() / "pc";
    const ProgramResult create =
        RunProgram({HORVIL_PC_PROGRAM, "create", machine.string(), "--profile", "carries-century",
                    "--date", "1999-03-12", "--time", "10:20:30"});
    ASSERT_EQ(create.exitCode(), 0) << create.err;

    auto session =
        StartOnTerminal({HORVIL_PC_PROGRAM, "run", machine.string(), "--speed", "25", "--", "/C"},
                        UserTerminalEnvironment(home.path()));
    Operator person(*session);
    const auto ignore = [](const std::string&) {};

    // The start-up question, then the login form.
    ASSERT_TRUE(person.AnswerQuestionsUntil(
        [&] { return TextAt(*session, 9, kFormColumn, 22) == kLogin[0].prompt; }, ignore,
        milliseconds(15000)))
        << WholeScreen(*session);
    EXPECT_EQ(person.questions().front(), "Press F1 for menu or any other key to begin testing");
    EXPECT_TRUE(session->ScreenContains("Login information for testing"));

    // First round: the four values, then "N".
    for (const LoginField& field : kLogin) {
        ASSERT_TRUE(person.WaitFor(field.row, kFormColumn, field.prompt)) << WholeScreen(*session);
        person.Type(field.value);
        person.Enter();
    }
    ASSERT_TRUE(person.WaitFor(kConfirmationRow, kFormColumn, kConfirmation))
        << WholeScreen(*session);
    person.Type("N");
    person.Enter();

    // Second round: the form comes back with the values typed; the first
    // three are kept, the computer's name is corrected, then "y".
    ASSERT_TRUE(session->PumpUntil([&] {
        return session->RowText(kConfirmationRow - 1).find(kConfirmation) == std::string::npos;
    })) << WholeScreen(*session);
    for (const LoginField& field : kLogin) {
        const std::string shown = std::string(field.prompt) + field.value;
        ASSERT_TRUE(person.WaitFor(field.row, kFormColumn, shown)) << WholeScreen(*session);
        if (&field == &kLogin[3]) {
            person.Backspace(static_cast<int>(std::string(field.value).size()));
            person.Type(kCorrectedComputer);
        }
        person.Enter();
    }
    ASSERT_TRUE(person.WaitFor(kConfirmationRow, kFormColumn, kConfirmation))
        << WholeScreen(*session);
    person.Type("y");
    person.Enter();

    // The tests, every question answered, to the final screen.
    std::optional<GridSnapshot> beforeReport;
    ASSERT_TRUE(person.AnswerQuestionsUntil([&] { return person.PromptShows(kPressAnyKeyToClose); },
                                            [&](const std::string& status) {
                                                if (status == kReportQuestion) {
                                                    beforeReport = TakeGrid(*session);
                                                }
                                            },
                                            milliseconds(40000)))
        << WholeScreen(*session) << person.log();
    // The clocks keep the screen busy: read what came with the final screen.
    session->PumpUntil([] { return false; }, milliseconds(200));

    // The questions of the tests, in order, with the results of this machine.
    const std::vector<std::string> expectedInOrder = {
        "Ready to reset all dates to the year 2000",
        "The BIOS can set the CMOS to the year 2000",
        "The BIOS Properly reflects the year 2000",
        "The OS correctly accepts the year 2000 value",
        "OS succeeded in setting the CMOS chip",
        "Ready to test for proper Y2K midnight rollover",
        "Rollover complete",
        "CMOS handles Year 2000 rollover correctly",
        "BIOS handles Year 2000 rollover correctly",
        "OS handles Year 2000 rollover correctly",
        "Ready to restore the original date and time",
        "Initial date and time restored",
        "Ready to test for Y2K leap day rollover",
        "Rollover complete",
        "CMOS handles Y2K leap day rollover correctly",
        "BIOS handles Y2K leap day rollover correctly",
        "OS handles Y2K leap day rollover correctly",
        "Ready to restore the original date and time",
        "Initial date and time restored",
        kReportQuestion,
    };
    auto next = person.questions().begin();
    for (const std::string& expected : expectedInOrder) {
        next = std::find(next, person.questions().end(), expected);
        ASSERT_NE(next, person.questions().end())
            << "question not asked in order: " << expected << "\n"
            << person.log() << person.repeats() << " answers given twice";
        ++next;
    }
    EXPECT_EQ(std::count(person.questions().begin(), person.questions().end(),
                         "Ready to test for CMOS repair on reboot"),
              0)
        << "no restart test on a chip that carries the century";

    // The grid with every outcome, before the report was stored.
    ASSERT_TRUE(beforeReport) << "no question \"" << kReportQuestion << "\"";
    for (const OutcomeCell& cell : kCarriesCenturyCells) {
        EXPECT_EQ(beforeReport->cells[cell.test], cell.word) << "test " << cell.test;
        EXPECT_EQ(beforeReport->wrongColours.count(cell.test), 0U)
            << "test " << cell.test << ": " << beforeReport->wrongColours[cell.test];
    }
    EXPECT_EQ(beforeReport->rows[1], "│   Date     │  Test  │   Time   │Set │Roll│Leap║");
    // Every clock shows the actual date again, beside its layer's name.
    const std::pair<int, const char*> clockRows[] = {{8, "│ 1999-03-12 │  CMOS  │ "},
                                                     {10, "│ 1999-03-12 │  BIOS  │ "},
                                                     {12, "│ 1999-03-12 │   OS   │ "},
                                                     {14, "│ 1999-03-12 │ ACTUAL │ "}};
    for (const auto& [row, begins] : clockRows) {
        const std::string& shown = beforeReport->rows[static_cast<std::size_t>(row - 5)];
        EXPECT_EQ(shown.rfind(begins, 0), 0U) << "row " << row << ": " << shown;
    }
    EXPECT_EQ(TextAt(*session, 1, 22, 38), " Horvil  -  Year-2000 testing utility ");

    // The final screen: the category box, bright white on red, over the grid
    // that was drawn again from the stored results.
    EXPECT_EQ(TextAt(*session, 20, kStatusColumn, 24), "All tests were completed");
    const std::string category = ">>>>>  Category One  <<<<<";
    const std::string row15 = session->RowText(15 - 1);
    const auto at = row15.find(category);
    ASSERT_NE(at, std::string::npos) << WholeScreen(*session);
    std::string wrong;
    const int column = 1 + static_cast<int>(TextAt(*session, 15, 1, kColumns).find(category));
    EXPECT_TRUE(CellsInColours(*session, 15, column, static_cast<int>(category.size()),
                               ansi::brightWhite, ansi::red, wrong))
        << wrong;
    EXPECT_TRUE(session->ScreenContains("This Computer Is"));
    EXPECT_TRUE(session->ScreenContains("write the date and the category on the label."));
    for (const OutcomeCell& cell : kCarriesCenturyCells) {
        if (cell.row < 11) {  // the rows the category box leaves visible
            EXPECT_EQ(TextAt(*session, cell.row, cell.column, 4), cell.word)
                << "test " << cell.test << " after the redraw";
        }
    }

    person.Enter();
    const std::optional<int> status = session->WaitForExit(milliseconds(10000));
    ASSERT_TRUE(status) << WholeScreen(*session);
    ASSERT_TRUE(WIFEXITED(*status));
    EXPECT_EQ(WEXITSTATUS(*status), 0);
    EXPECT_TRUE(term::testing::SameSettings(session->Settings(), session->initialSettings()));

    // What the run left on the machine: one database line with the corrected
    // login, the stored report, and the clocks back on the actual date.
    const fs::path y2k = machine / "drives" / "C" / "Y2K";
    const auto database = FindIgnoringCase(y2k, "HORVIL.DAT");
    ASSERT_TRUE(database);
    const std::string lines = ReadWholeFile(*database);
    EXPECT_NE(lines.find(kCorrectedComputer), std::string::npos) << lines;
    EXPECT_EQ(lines.find(kLogin[3].value), std::string::npos) << lines;
    EXPECT_NE(lines.find("Harbour Office"), std::string::npos) << lines;
    EXPECT_NE(lines.find("N/A #11"), std::string::npos) << lines;
    EXPECT_NE(lines.find("Pass #10"), std::string::npos) << lines;
    EXPECT_TRUE(FindIgnoringCase(y2k, "Y2KATAAA.RPT"));
    const ProgramResult show = RunProgram({HORVIL_PC_PROGRAM, "show", machine.string()});
    EXPECT_NE(show.out.find("CMOS 1999-03-12 "), std::string::npos) << show.out;
    EXPECT_NE(show.out.find("OS 1999-03-12 "), std::string::npos) << show.out;
}

}  // namespace
}  // namespace horvil::e2e
