/*
 * A single pass over the line gathers the current word, with the open quote character as its mode,
 * and hands each word over at the blank after it or at the line's end.
 */
#include "engine/CommandSplit.h"

namespace murello {

std::optional<std::vector<std::string>> SplitCommand(std::string_view line) {
    std::vector<std::string> words;
    std::string word;
    bool inWord = false;
    char quote = 0;
    for (std::size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        // Tested before the backslash, which is thus an ordinary character here: 'a\b' stays a\b.
        if (quote == '\'') {
            if (c == '\'') {
                quote = 0;
            } else {
                word += c;
            }
            continue;
        }
        if (c == '\\') {
            if (i + 1 == line.size()) {
                return std::nullopt;
            }
            word += line[++i];
            inWord = true;
            continue;
        }
        if (quote == '"') {
            if (c == '"') {
                // Only the quote ends, not the word: "a b"c gives the one argument a bc.
                quote = 0;
            } else {
                word += c;
            }
            continue;
        }
        if (c == '"' || c == '\'') {
            quote = c;
            inWord = true;  // "" is an empty argument
        } else if (c == ' ' || c == '\t') {
            if (inWord) {
                words.push_back(std::move(word));
                // A moved-from string's content is unspecified, so it is emptied before reuse.
                word.clear();
                inWord = false;
            }
        } else {
            word += c;
            inWord = true;
        }
    }
    if (quote != 0) {
        return std::nullopt;
    }
    // A blank line gives an empty list, not a failure.
    if (inWord) {
        words.push_back(std::move(word));
    }
    return words;
}

}  // namespace murello
