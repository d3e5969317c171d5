/*
 * Turns a data line of the results database, and the stored report it names, into a RunSummary and
 * writes that summary as one line of text or JSON. AddDatabaseLine splits the line with
 * DatabaseLineValues, has the caller's function map the report's DOS path to a host file, and
 * passes that file's text to CategoryOfReport. SummaryText and SummaryJson share Escaped but
 * differ in how they show empty values. `ended` and `status` are only read here, so the caller
 * sets them. Lines may be added in turn, each data line replacing what the one before gave.
 */
#include "app/run_summary.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <regex>

#include "run_data/run_record.h"

namespace horvil::app {

namespace {

constexpr std::string_view kSeparator = "\", \"";
constexpr std::string_view kLineEnd = "\r\n";
// What a run files in the report field when no stored report remains.
constexpr std::string_view kNoReport[] = {"None", "Deleted"};

// A file that cannot be opened gives an empty string, in which CategoryOfReport finds no category.
std::string ReadWholeFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

bool NeedsQuotes(std::string_view value) {
    for (const char c : value) {
        // The cast keeps bytes from 0x80 up, negative where char is signed, from counting as
        // control characters, so UTF-8 letters alone do not force quotes.
        if (c == ' ' || c == '"' || c == '\\' || static_cast<unsigned char>(c) < 0x20 ||
            c == 0x7F) {
            return true;
        }
    }
    return false;
}

// The bytes of a valid UTF-8 sequence starting at `text[i]`, or 0.
std::size_t Utf8Length(std::string_view text, std::size_t i) {
    const auto byte = [&](std::size_t at) { return static_cast<unsigned char>(text[at]); };
    const unsigned char lead = byte(i);
    std::size_t length = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
    } else {
        return 0;
    }
    // Must come before the loop, which would read past the end of a sequence cut short.
    if (i + length > text.size()) {
        return 0;
    }
    for (std::size_t k = 1; k < length; ++k) {
        if ((byte(i + k) & 0xC0) != 0x80) {
            return 0;
        }
    }
    return length;
}

// Backslash escapes for a double-quoted value; `json` also gives \uXXXX for
// control characters and stands U+FFFD in for bytes that are not UTF-8.
std::string Escaped(std::string_view value, bool json) {
    std::string out = "\"";
    for (std::size_t i = 0; i < value.size(); ++i) {
        const char c = value[i];
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\r') {
            out += "\\r";
        } else if (c == '\t') {
            out += "\\t";
        } else if (byte < 0x20 || byte == 0x7F) {
            char code[8];
            std::snprintf(code, sizeof code, json ? "\\u%04x" : "\\x%02x", byte);
            out += code;
        } else if (byte >= 0x80 && json) {
            const std::size_t length = Utf8Length(value, i);
            if (length == 0) {
                out += "\\ufffd";
            } else {
                out += value.substr(i, length);
                // The loop's own ++i takes the last step: for the two bytes C3 A9, i moves by 1
                // here and by 1 there.
                i += length - 1;
            }
        } else {
            out += c;
        }
    }
    return out + "\"";
}

// Borrows its string, which must outlive the table of fields built in SummaryText or SummaryJson.
struct Field {
    std::string_view name;
    const std::string* value;
};

}  // namespace

std::optional<std::vector<std::string>> DatabaseLineValues(std::string_view line) {
    if (line.ends_with(kLineEnd)) {
        line.remove_suffix(kLineEnd.size());
    }
    // The size test comes first: front() and back() need a character, and a lone quote would pass
    // as both ends and make size() - 2 wrap around.
    if (line.size() < 2 || line.front() != '"' || line.back() != '"') {
        return std::nullopt;
    }
    line = line.substr(1, line.size() - 2);
    // A value never holds a double quote: the separators are certain.
    std::vector<std::string> values;
    // With a", "b left, the first pass stores a and drops it together with the four separator
    // characters; the second finds no separator, so substr(0, npos) stores b and the loop ends. A
    // bare comma inside a value does not split it, as the separator includes the quotes.
    for (;;) {
        const std::size_t next = line.find(kSeparator);
        values.emplace_back(line.substr(0, next));
        if (next == std::string_view::npos) {
            break;
        }
        line.remove_prefix(next + kSeparator.size());
    }
    if (values.size() != static_cast<std::size_t>(field::count)) {
        return std::nullopt;
    }
    return values;
}

std::string CategoryOfReport(std::string_view reportText) {
    // Built once, on the first call. The search stops at the first match, and group 1 holds only
    // the number word.
    static const std::regex pattern(R"(Category (One|Two|Three|Four|Five|Six):)");
    std::match_results<std::string_view::const_iterator> found;
    if (!std::regex_search(reportText.begin(), reportText.end(), found, pattern)) {
        return {};
    }
    return found[1].str();
}

void AddDatabaseLine(
    RunSummary& summary, const std::filesystem::path& database, std::string_view line,
    const std::function<std::optional<std::filesystem::path>(std::string_view)>& hostPathOf) {
    const auto values = DatabaseLineValues(line);
    if (!values) {
        return;
    }
    // Field numbers count from 1: field 33 is index 32.
    const auto value = [&](int number) { return (*values)[static_cast<std::size_t>(number - 1)]; };
    summary.database = std::filesystem::absolute(database).string();
    summary.flag = value(field::finishFlag);
    summary.message = value(field::finishMessage);
    // Cleared before the early return below, or the report of an earlier line would stay beside
    // the flag of this one.
    summary.report.clear();
    summary.category.clear();
    const std::string report = value(field::categoryReport);
    if (report.empty() ||
        std::find(std::begin(kNoReport), std::end(kNoReport), report) != std::end(kNoReport)) {
        return;
    }
    // Without a host file both stay empty; with one, the path is kept even when the text states no
    // category.
    if (const auto host = hostPathOf(report)) {
        summary.report = std::filesystem::absolute(*host).string();
        summary.category = CategoryOfReport(ReadWholeFile(*host));
    }
}

std::string SummaryText(const RunSummary& summary) {
    const std::string status = std::to_string(summary.status);
    const Field fields[] = {
        {"ended", &summary.ended},   {"category", &summary.category}, {"flag", &summary.flag},
        {"report", &summary.report}, {"database", &summary.database}, {"message", &summary.message},
        {"status", &status}};
    std::string line = "horvil:";
    for (const Field& f : fields) {
        line += ' ';
        line += f.name;
        line += '=';
        // Tested before NeedsQuotes, which finds nothing to quote in an empty value.
        if (f.value->empty()) {
            line += '-';
        } else if (NeedsQuotes(*f.value)) {
            line += Escaped(*f.value, false);
        } else {
            line += *f.value;
        }
    }
    return line + "\n";
}

std::string SummaryJson(const RunSummary& summary) {
    const Field fields[] = {{"ended", &summary.ended},       {"category", &summary.category},
                            {"flag", &summary.flag},         {"report", &summary.report},
                            {"database", &summary.database}, {"message", &summary.message}};
    std::string line = "{";
    for (const Field& f : fields) {
        line += Escaped(f.name, true) + ":";
        line += f.value->empty() ? std::string("null") : Escaped(*f.value, true);
        // The comma can follow each field because the status, a bare number, comes after the loop.
        line += ",";
    }
    return line + "\"status\":" + std::to_string(summary.status) + "}\n";
}

}  // namespace horvil::app
