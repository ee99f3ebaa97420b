// CSV reader under arbitrary files. The first input byte chooses header,
// tags and separator; the rest is the file. Every failure must be a
// SystemError; a file that opens must give consistent counts, values and
// iterator walks.
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "fuzz/FuzzInputFile.h"
#include "fuzz/FuzzLogging.h"
#include "support/system/ICSVFile.h"
#include "support/system/SystemError.h"

namespace {

const char* const kSeparators[] = {";", ",", ";,", " "};

void check(bool condition)
{
    if (!condition) __builtin_trap();
}

// The file each input is written to; removed when the program ends.
const std::string& inputPath()
{
    static const fuzzfile::InputFile file("csv_reader_fuzz");
    return file.path();
}

void examine(const sys::ICSVFile& file)
{
    const unsigned rows = file.getNbLines();
    const unsigned cols = file.getMaxNbCol();
    std::vector<std::string> values;
    for (unsigned r = 0; r < rows; ++r) {
        const unsigned n = file.getLineNbCol(r);
        check(n <= cols);
        for (unsigned c = 0; c < cols; ++c) {
            const std::string& v = file.getValue(r, c);
            if (c < n)
                values.push_back(v);
            else
                check(v == sys::CSVFile::getMissingValue());
        }
    }
    if (file.hasHeader())
        for (unsigned c = 0; c < cols; ++c) {
            const std::string name = file.getHeaderValue(c);
            try {
                check(file.getHeaderValue(file.getHeaderValueIdx(name)) == name);
            } catch (const sys::SystemError&) {
            }
        }
    if (rows == 0) return;

    // Forward and backward walks visit every value in order.
    std::vector<sys::CSVFile::const_iterator> positions;
    const auto begin = file.begin();
    const auto end = file.end();
    for (auto it = begin; it != end; ++it) {
        check(positions.size() < values.size());
        check(*it == values[positions.size()]);
        positions.push_back(it);
    }
    check(positions.size() == values.size());
    positions.push_back(end);
    std::size_t back = values.size();
    for (auto it = end; it != begin;) {
        --it;
        check(back > 0 && it == positions[--back]);
    }
    // Jumps land where single steps do.
    const std::size_t last = positions.size() - 1;
    for (std::size_t k = 0; k <= last && k < 64; ++k) {
        check(begin + static_cast<int>(k) == positions[k]);
        check(end - static_cast<int>(k) == positions[last - k]);
        check(positions[k] <= end && !(positions[k] > end));
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool quiet = fuzzlog::discardLogging();
    (void)quiet;
    if (size == 0) return 0;
    const uint8_t flags = data[0];
    {
        std::ofstream out(inputPath(), std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data + 1), static_cast<std::streamsize>(size - 1));
    }
    sys::ICSVFile file;
    file.setSeparator(kSeparators[(flags >> 2) & 3]);
    if (flags & 2) file.setFileTags("BEGIN", "END");
    file.setFileName(inputPath());
    try {
        file.open(flags & 1);
        examine(file);
    } catch (const sys::SystemError&) {
    }
    if (file.isOpen()) file.close();
    return 0;
}
