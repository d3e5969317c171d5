/*
 * Splits and compares command text without copying it: the trimmed text and the words are views
 * into the caller's characters, so they must not outlive them. Case folding covers A to Z alone
 * and does not depend on the locale.
 */
#include "platform/sim/command/command_words.h"

#include <algorithm>

namespace horvil::sim {

namespace {

char LowerCase(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

}  // namespace

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

std::string_view TrimBlanks(std::string_view text) {
    while (!text.empty() && IsBlank(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && IsBlank(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

std::vector<std::string_view> SplitWords(std::string_view text) {
    std::vector<std::string_view> words;
    std::size_t index = 0;
    while (index < text.size()) {
        while (index < text.size() && IsBlank(text[index])) {
            ++index;
        }
        const std::size_t start = index;
        while (index < text.size() && !IsBlank(text[index])) {
            ++index;
        }
        // Closing blanks bring `start` to the end of the text; without this test they would add an
        // empty word.
        if (index > start) {
            words.push_back(text.substr(start, index - start));
        }
    }
    return words;
}

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](char x, char y) { return LowerCase(x) == LowerCase(y); });
}

}  // namespace horvil::sim
