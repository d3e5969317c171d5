/*
 * Shows the main menu and carries out the operator's keys until Escape resumes the program or F10
 * ends the run. When a menu is opened it looks up which documents and reports exist; after that a
 * loop draws the menu, waits for a key and lets the outcome of the action decide on the tone and
 * the redraw. A transient report is dealt with before the reports named on the command line. The
 * report status belongs to the caller, so a change made here outlasts the menu.
 */
#include "run/main_menu.h"

#include <string>

#include "options/product_name.h"
#include "options/program_documents.h"
#include "options/quick_help.h"
#include "records/migration.h"
#include "records/report.h"
#include "records/report_storage.h"
#include "records/results_database.h"
#include "records/transfer_file.h"
#include "run/announce_step.h"
#include "run/unexpected_failure.h"
#include "screen/banners.h"
#include "screen/boxes.h"
#include "screen/file_checks.h"
#include "screen/frames.h"
#include "screen/read_key.h"
#include "screen/screen_text.h"
#include "screen/text_viewer.h"
#include "screen/tones.h"

namespace horvil {

namespace {

namespace colour = platform::colour;

constexpr std::string_view kMenuTitle = " : Main Menu Options ";

namespace status {
// These numbers are compared and calculated with: Draw tests for a status below namedReports, and
// the end of the named list subtracts 3 to get from namedReports to noReport. They cannot be
// renumbered alone.
inline constexpr int noReport = 0;
inline constexpr int currentReport = 1;
inline constexpr int transientReport = 2;
inline constexpr int namedReports = 3;
}  // namespace status

constexpr int kMenuTop = 5;
constexpr int kMenuLeft = 10;
constexpr int kMenuRight = 61;
constexpr int kTitleColumn = 21;
constexpr int kStatusColumn = 18;
constexpr int kEntryColumn = 13;
constexpr int kFirstEntryRow = 7;

// Signed decimal text with a leading blank when not negative.
std::string SignedText(int value) {
    return value < 0 ? std::to_string(value) : " " + std::to_string(value);
}

// Lives for a single call of MainMenu and refers to the caller's run and status. Its flags are a
// snapshot of the disk, so an action that removes a report has to update them itself.
class Menu {
public:
    Menu(Run& run, int& reportStatus) : run_(run), reportStatus_(reportStatus) {
        // In dumb mode the full and category documents are not even looked for, and Act refuses
        // the document keys.
        const bool documents = !run.options.dumbMode;
        transientReport_ = FileExists(run.pc, TransientReport());
        fullDocAvailable_ = documents && FileExists(run.pc, fullDocument_);
        categoryDocAvailable_ = documents && FileExists(run.pc, kCategoryDocumentName);
        specialDocAvailable_ = FileExists(run.pc, kSpecialDocumentName);
        // Counts the names up to the first empty entry: "a", "b" and then an empty one give 2. The
        // capacity is tested first, so a full list ends the loop as well.
        while (namedCount_ < ReportFileNames::kCapacity && !NamedEntry(namedCount_ + 1).empty()) {
            ++namedCount_;
        }
    }

    void Loop() {
        bool redraw = true;
        for (;;) {
            if (redraw) {
                Draw();
            }
            redraw = false;
            // Tested before each wait for a key, so missing files are passed over one at a time,
            // each with its own warning, until one exists or the list is finished.
            if (reportStatus_ == status::namedReports &&
                !FileExists(run_.pc, NamedEntry(namedIndex_))) {
                ReportMissingNamedFile();
                redraw = true;
                continue;
            }
            const std::string key = ReadKey(run_.pc, run_.status, run_.actualTime, run_.options);
            if (key == keycode::escape) {
                ResetScreen(run_.pc);
                ShowTitleBanner(run_.pc);
                return;
            }
            const Handled handled = Act(key);
            if (handled == Handled::ignored) {
                continue;
            }
            // A refused key gets the tone and a fresh menu, an unlisted one the tone alone, since
            // nothing on the screen has changed.
            if (handled == Handled::refused || handled == Handled::unlisted) {
                PlayTone(run_.pc, tone::refused, run_.options);
            }
            if (handled != Handled::unlisted) {
                ResetScreen(run_.pc);
                ShowTitleBanner(run_.pc);
                redraw = true;
            }
        }
    }

private:
    // What Loop has to do after a key: done, the action ran; refused, the key is known but its
    // action is not possible now; unlisted, the key has no meaning here; ignored, it is passed
    // over without a tone.
    enum class Handled { done, refused, unlisted, ignored };

    // Entries count from 1. A number outside the list gives an empty name, which is what
    // ReportPending relies on once namedIndex_ has moved past the last report.
    std::string NamedEntry(int number) const {
        if (number < 1 || number > ReportFileNames::kCapacity) {
            return {};
        }
        return run_.reportNames.Entry(number);
    }
    std::string TransientReport() const {
        return run_.locations.WorkLocation() + std::string(kTransientReportName);
    }
    bool ReportPending() const { return !NamedEntry(namedIndex_).empty() || transientReport_; }
    // Draw uses this both for the height of the frame and for the report entries, so the two
    // agree.
    bool ReportOffered() const { return ReportPending() && reportStatus_ != status::noReport; }

    std::string StatusLine() const {
        switch (reportStatus_) {
            case status::noReport:
                return "  No Reports Currently Available  ";
            case status::currentReport:
                return " The Current Test Report Is Ready ";
            case status::transientReport:
                return " A Transient Test Report Was Found ";
            case status::namedReports:
                return "  Named Report " + std::to_string(namedIndex_) + " Of " +
                       std::to_string(namedCount_) + " Is Queued  ";
            default:
                // An unknown status is shown as a number: 7 gives " Value of inStat is  7 ", with
                // the second blank coming from SignedText.
                return " Value of inStat is " + SignedText(reportStatus_) + " ";
        }
    }

    void Draw() {
        const RunOptions& options = run_.options;
        // The height follows the entries drawn below. With documents, F10 and no report it is 9,
        // so the bottom is row 13 and rows 7 to 12 are free. The optional F3 entry is not counted,
        // as it takes the spare row above the bottom line. A new entry needs its own share here.
        int height = 6;
        height += options.dumbMode ? 0 : 3;
        height -= options.restartRun ? 1 : 0;
        height += ReportOffered() ? 3 : 0;
        const int bottom = height + 4;
        ResetScreen(run_.pc);
        ShowTitleBanner(run_.pc);
        run_.status.gridShown = false;
        // The results are drawn behind the menu once test 1 has an outcome, but not for named
        // reports or while a leftover is being saved.
        if (!run_.record.Value(field::firstTest).empty() && reportStatus_ < status::namedReports &&
            !run_.status.savingLeftover) {
            RedrawResultsGrid(run_);
            // While this flag is set, a wait for a key writes the time stamp into row 14, which
            // can lie inside the menu. So it is cleared again after the redraw.
            run_.status.gridShown = false;
        }
        ShowPromptBox(run_.pc, prompt::menu, options, run_.status);
        platform::Screen& screen = run_.pc.screen;
        screen.SetColour(colour::black, colour::brown);
        DrawFrame(run_.pc, kMenuTop, kMenuLeft, kMenuRight, bottom);
        // The title goes over the top line of the frame and the status over the bottom line, so
        // both have to follow DrawFrame.
        screen.Locate(kMenuTop, kTitleColumn);
        screen.Print(" " + std::string(kProductName) + std::string(kMenuTitle), false);
        screen.SetColour(colour::yellow, colour::brown);
        screen.Locate(bottom, kStatusColumn);
        screen.Print(StatusLine(), false);
        screen.SetColour(colour::black, colour::brown);
        int row = kFirstEntryRow;
        // Moves on one row per entry printed, so an entry left out leaves no gap.
        const auto entry = [&](std::string_view text) {
            screen.Locate(row++, kEntryColumn);
            screen.Print(text, false);
        };
        if (!options.dumbMode) {
            entry("F1  - View The Quick-Help Screen");
            entry(fullDocAvailable_ ? "F2  - View The Full Documentation"
                                    : "Full Documentation Not Available");
            if (specialDocAvailable_) {
                entry("F3  - Special Instructions");
            }
            entry(categoryDocAvailable_ ? "F4  - Category Definitions"
                                        : "Categories Not Available");
        }
        if (ReportOffered()) {
            screen.SetColour(colour::yellow, colour::brown);
            entry("F7  - View Report");
            entry("F8  - Delete This Report");
            entry(options.networkReboot || options.mappedDrive ? "F9  - Save Report to Network"
                                                               : "F9  - Save Report to Disk");
            screen.SetColour(colour::black, colour::brown);
        }
        if (!options.restartRun) {
            entry("F10 - Exit The Program");
        }
        entry("Escape - Resume the Program");
    }

    // Tells the operator that the queued file is missing, waits for a key whose value does not
    // matter and moves to the next name. Loop then draws the menu again.
    void ReportMissingNamedFile() {
        UseColours(run_.pc.screen, scheme::warning);
        DrawFrame(run_.pc, 6, 20, 60, 11);
        CentreText(run_.pc, 7,
                   "File " + std::to_string(namedIndex_) + " of " + std::to_string(namedCount_) +
                       " named on the");
        CentreText(run_.pc, 8, "command line does not exist.");
        CentreText(run_.pc, 9, "Press a key to continue.");
        ReadKey(run_.pc, run_.status, run_.actualTime, run_.options);
        NextNamedReport();
        ResetScreen(run_.pc);
        ShowAboutBanner(run_.pc);
    }

    void NextNamedReport() {
        ++namedIndex_;
        // With two named reports, index 3 is past the end, and a status of 3 becomes 0, no report.
        if (namedIndex_ > namedCount_) {
            reportStatus_ -= 3;
        }
    }

    void View(std::string_view name) { ViewTextFile(run_.pc, name, run_.options, run_.status); }

    // Stores the transient report, files its stored name, removes it.
    void StoreTransientReport() {
        // Storing needs the file, so it comes before the delete.
        const std::string stored = StoreReport(run_, TransientReport());
        TraceValue(run_, field::categoryReport, stored);
        // A report left behind would be stored again by the next start.
        RequireSuccess(
            StepOf(run_.pc.files.Delete(TransientReport()), "delete", TransientReport()));
        // The disk is not searched again, so the flag and the status are brought into line by
        // hand.
        transientReport_ = false;
        reportStatus_ = status::noReport;
    }

    // Carries out one key and tells Loop how it went; clearing the screen and redrawing the menu
    // afterwards are left to Loop.
    Handled Act(const std::string& key) {
        const RunOptions& options = run_.options;
        const bool documents = !options.dumbMode;
        if (key == keycode::f1) {
            if (!documents) {
                return Handled::refused;
            }
            UseColours(run_.pc.screen, scheme::plain);
            ShowQuickHelp(run_.pc);
            ReadKey(run_.pc, run_.status, run_.actualTime, run_.options);
            return Handled::done;
        }
        if (key == keycode::f2 || key == keycode::f3 || key == keycode::f4) {
            const bool available = key == keycode::f2   ? fullDocAvailable_
                                   : key == keycode::f3 ? specialDocAvailable_
                                                        : categoryDocAvailable_;
            if (!documents || !available) {
                return Handled::refused;
            }
            // The conversion gives the branches a common type. The view points into a member,
            // which stays in place while the viewer runs.
            View(key == keycode::f2   ? std::string_view(fullDocument_)
                 : key == keycode::f3 ? kSpecialDocumentName
                                      : kCategoryDocumentName);
            return Handled::done;
        }
        if (key == keycode::f7) {
            if (!ReportOffered()) {
                return Handled::refused;
            }
            // The name is a temporary string that lasts until View returns.
            View(transientReport_ ? TransientReport() : NamedEntry(namedIndex_));
            return Handled::done;
        }
        if (key == keycode::f8) {
            if (!ReportPending()) {
                return Handled::refused;
            }
            // A report that cannot be deleted stays on offer, and the key
            // is refused.
            if (transientReport_) {
                // A failed delete returns before the flag, the status or the record is touched, so
                // they still describe the file on the disk.
                if (!run_.pc.files.Delete(TransientReport())) {
                    return Handled::refused;
                }
                TraceValue(run_, field::categoryReport, "Deleted");
                transientReport_ = false;
                reportStatus_ = status::noReport;
            } else {
                if (!run_.pc.files.Delete(NamedEntry(namedIndex_))) {
                    return Handled::refused;
                }
                // Deleting a named report files nothing in the record; the next name simply moves
                // up.
                NextNamedReport();
            }
            DeleteLocalCopies(run_);
            return Handled::done;
        }
        if (key == keycode::f9) {
            if (!ReportPending()) {
                return Handled::refused;
            }
            if (transientReport_) {
                StoreTransientReport();
            } else {
                // Unlike the transient report, a named one is not deleted here after storing, and
                // its stored name is not filed.
                StoreReport(run_, NamedEntry(namedIndex_));
                NextNamedReport();
            }
            return Handled::done;
        }
        if (key == keycode::f10) {
            if (options.restartRun) {
                // The entry is not on the menu during a restart run, so the key passes without a
                // tone.
                return Handled::ignored;
            }
            // Stored before the run ends, so that the next start does not find it as a leftover.
            if (transientReport_) {
                StoreTransientReport();
            }
            ResetScreen(run_.pc);
            ShowAboutBanner(run_.pc);
            EndRunIncomplete(run_, "Program terminated by operator");
        }
        return Handled::unlisted;
    }

    Run& run_;
    int& reportStatus_;
    // Initialised before the constructor's body runs, which already needs the name to look for the
    // file.
    const std::string fullDocument_ = FullDocumentName();
    bool transientReport_ = false;
    bool fullDocAvailable_ = false;
    bool categoryDocAvailable_ = false;
    bool specialDocAvailable_ = false;
    // Counts from 1 and ends at namedCount_ + 1 when the list is used up.
    int namedIndex_ = 1;
    int namedCount_ = 0;
};

}  // namespace

// A new Menu for each call, so files that came or went since the last one are noticed.
void MainMenu(Run& run, int& reportStatus) {
    Menu(run, reportStatus).Loop();
}

}  // namespace horvil
