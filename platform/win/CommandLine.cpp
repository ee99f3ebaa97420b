/*
 * Splits the text in a single pass over one index: the outer loop skips blanks and starts a word,
 * the inner loop consumes it up to an unquoted blank or the end. An unclosed quote therefore runs
 * to the end of the text.
 */
#include "platform/win/CommandLine.h"

namespace win {

std::vector<std::string> CommandLineToArgv(const std::string& commandLine)
{
    std::vector<std::string> words;
    const std::size_t n = commandLine.size();
    std::size_t i = 0;
    for (;;) {
        while (i < n && (commandLine[i] == ' ' || commandLine[i] == '\t')) ++i;
        if (i >= n) break;
        std::string word;
        bool quoted = false;
        while (i < n) {
            const char c = commandLine[i];
            if (!quoted && (c == ' ' || c == '\t')) break;
            if (c == '\\') {
                std::size_t slashes = 0;
                while (i < n && commandLine[i] == '\\') {
                    ++slashes;
                    ++i;
                }
                if (i < n && commandLine[i] == '"') {
                    // Three backslashes append 3 / 2 = 1 backslash and then a literal quote; two
                    // append one and leave i on the quote.
                    word.append(slashes / 2, '\\');
                    if (slashes % 2) {
                        word += '"';
                        ++i;
                    }
                    // an even count leaves the quote to act below
                } else {
                    word.append(slashes, '\\');
                }
                continue;
            }
            if (c == '"') {
                // The part stays quoted after the pair, so "a""b" is the one word a"b.
                if (quoted && i + 1 < n && commandLine[i + 1] == '"') {
                    word += '"';
                    i += 2;
                    continue;
                }
                quoted = !quoted;
                ++i;
                continue;
            }
            word += c;
            ++i;
        }
        words.push_back(std::move(word));
    }
    return words;
}

}  // namespace win
