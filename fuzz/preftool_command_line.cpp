// The settings tool's command line under arbitrary bytes: the words (one a
// line) before the first NUL byte, the bytes after it the file "in" of the
// tool's folder, which the words may name. Every run ends with 0 or -1.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/PrefToolFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const std::size_t end = bytes.find('\0');
    const std::string line = bytes.substr(0, end);
    std::vector<std::string> words;
    std::size_t at = 0;
    while (at <= line.size() && !line.empty()) {
        const std::size_t next = std::min(line.find('\n', at), line.size());
        words.push_back(line.substr(at, next - at));
        at = next + 1;
    }
    if (words.size() > 64) return 0;
    if (end != std::string::npos)
        preftoolfuzz::writeFile("in", data + end + 1, size - end - 1);
    preftoolfuzz::run(words);
    preftoolfuzz::clear();
    return 0;
}
