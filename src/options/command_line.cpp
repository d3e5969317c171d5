/*
 * Scans the command line in force into the run's records and ends the program with a message when
 * the line is malformed. ScanCommandLine leaves the parsing to the pure scanner and only applies
 * its result; the error path prints its lines first and then hands over to EndProgram with the
 * exit status for command-line errors.
 */
#include "options/command_line.h"

#include "options/command_line_scan.h"
#include "options/product_name.h"
#include "options/program_documents.h"
#include "screen/end_program.h"

namespace horvil {

std::vector<std::string> SyntaxErrorLines() {
    const std::string name(kProductName);
    return {
        "",
        name + " : Command line error",
        "Use " + name + " /h for help",
        "or read the file:  " + FullDocumentName(),
    };
}

std::vector<std::string> CombinationErrorLines(std::string_view commandLine) {
    const std::string name(kProductName);
    return {
        "",
        name + " : Command line error",
        ">" + name + " " + std::string(commandLine),
        "Two or more incompatible options or no disk option specified.",
        "Use " + name + " /h for help or read the file:  " + FullDocumentName(),
    };
}

void EndWithCommandLineError(platform::Pc& pc, const RunOptions& options, RunLog& log,
                             const std::vector<std::string>& lines) {
    for (const std::string& line : lines) {
        pc.screen.Print(line, true);
    }
    EndProgram(pc, options, log, kCommandLineErrorExit);
}

std::string ScanCommandLine(platform::Pc& pc, const RunOptions& options, RunLog& log,
                            RunLocations& locations, ReportFileNames& reportNames) {
    const CommandLineScan scan = ScanCommandLineText(locations.commandLine);
    // Applied before the error check, so values found ahead of a syntax error are already in the
    // records when the program ends.
    ApplyCommandLineScan(scan, locations, reportNames);
    if (scan.syntaxError) {
        // Does not return, so the option characters below come only from a line without a syntax
        // error.
        EndWithCommandLineError(pc, options, log, SyntaxErrorLines());
    }
    return scan.optionCharacters;
}

}  // namespace horvil
