/*
 * Keeps a table of text values in memory and gives range-checked access to it, while subclasses
 * move the data in and out through openFile and closeFile. open resets position and width before
 * it calls openFile; close calls closeFile on the full table and then empties it. Columns are
 * bounded by maxNbCol, the size of the widest line so far, so a short row reads as missing values
 * up to that width.
 */
#include "support/system/CSVFile.h"

#include <algorithm>

#include "support/system/SystemError.h"

namespace sys {

CSVFile::CSVFile() : separator(";") {}

CSVFile::~CSVFile() = default;

const std::string& CSVFile::getMissingValue()
{
    static const std::string missing("MISSING_VALUE");
    return missing;
}

void CSVFile::checkOpen() const
{
    if (!opened) SYS_THROW("Open file before use");
}

void CSVFile::open(bool header)
{
    opened = true;
    withHeader = header;
    // The width is reset here because close leaves it as it was. With a header, the position
    // starts at row -1, and the unsigned column starts at the value that wraps to 0 when one is
    // added.
    maxNbCol = 0;
    curRowIdx = header ? -1 : 0;
    curColIdx = header ? static_cast<uint32_t>(-1) : 0;
    openFile();
}

void CSVFile::close()
{
    checkOpen();
    // Runs while the table is still filled, since a subclass may write it out at this point. If it
    // raises, the lines below are skipped and the file stays open with its data.
    closeFile();
    opened = false;
    clearAll();
    useFileTags = false;
    startTag.clear();
    endTag.clear();
}

bool CSVFile::hasHeader() const
{
    checkOpen();
    return withHeader;
}

void CSVFile::setFileTags(const std::string& start, const std::string& end)
{
    if (opened) SYS_THROW("Close file before use");
    startTag = start;
    endTag = end;
    useFileTags = true;
}

unsigned CSVFile::getNbLines() const
{
    checkOpen();
    return static_cast<unsigned>(rows.size());
}

unsigned CSVFile::getMaxNbCol() const
{
    checkOpen();
    return maxNbCol;
}

int CSVFile::getCurRowIdx() const
{
    checkOpen();
    return curRowIdx;
}

unsigned CSVFile::getCurColIdx() const
{
    checkOpen();
    return curColIdx;
}

unsigned CSVFile::getLineNbCol(unsigned row) const
{
    checkOpen();
    if (row >= rows.size()) SYS_THROW("Invalid row idx");
    return static_cast<unsigned>(rows[row].size());
}

unsigned CSVFile::getCurLineNbCol() const
{
    if (curRowIdx == -1) return static_cast<unsigned>(header.size());
    return getLineNbCol(static_cast<unsigned>(curRowIdx));
}

unsigned CSVFile::getHeaderValueIdx(const std::string& name) const
{
    if (!withHeader) SYS_THROW("No header, can't find header value idx");
    // close clears headerSet but not withHeader, so this check also stops a lookup after close.
    if (!headerSet) SYS_THROW("Init header before use");
    const auto found = std::find(header.begin(), header.end(), name);
    if (found == header.end()) SYS_THROW("Can't find header value " + name);
    // A name that occurs twice has no single index, so it is refused instead of resolved to the
    // first.
    if (std::find(found + 1, header.end(), name) != header.end())
        SYS_THROW("Multiple header value " + name);
    return static_cast<unsigned>(found - header.begin());
}

const std::string& CSVFile::getHeaderValue(unsigned col) const
{
    if (!withHeader) SYS_THROW("No header, can't find header value idx");
    if (!headerSet) SYS_THROW("Init header before use");
    // With header "a;b" and a widest row of 3 values, column 2 gives the missing value and column
    // 3 raises.
    if (col >= maxNbCol) SYS_THROW("Invalid colIdx");
    return col < header.size() ? header[col] : getMissingValue();
}

const std::string& CSVFile::getValue(unsigned row, unsigned col) const
{
    if (row >= getNbLines()) SYS_THROW("Invalid row idx");
    if (col >= maxNbCol) SYS_THROW("Invalid col idx");
    const auto& values = rows[row];
    return col < values.size() ? values[col] : getMissingValue();
}

const std::string& CSVFile::getValue(unsigned row, const std::string& name) const
{
    return getValue(row, getHeaderValueIdx(name));
}

const std::vector<std::string>& CSVFile::getRowData(unsigned row) const
{
    checkOpen();
    if (row >= rows.size()) SYS_THROW("Invalid line idx");
    return rows[row];
}

void CSVFile::clearAll()
{
    header.clear();
    rows.clear();
    headerSet = false;
}

void CSVFile::splitLine(const std::string& line, std::vector<std::string>& values)
{
    // An empty line adds no value at all, whereas "a; b ;" gives "a", "b" and a final empty value.
    // Only spaces are trimmed, so tabs stay.
    if (!line.empty()) {
        auto trimmed = [](const std::string& text, std::size_t from, std::size_t to) {
            while (from < to && text[from] == ' ') ++from;
            while (to > from && text[to - 1] == ' ') --to;
            return text.substr(from, to - from);
        };
        std::size_t start = 0;
        for (;;) {
            const std::size_t stop = line.find_first_of(separator, start);
            if (stop == std::string::npos) {
                values.push_back(trimmed(line, start, line.size()));
                break;
            }
            values.push_back(trimmed(line, start, stop));
            start = stop + 1;
        }
    }
    maxNbCol = std::max<uint32_t>(maxNbCol, static_cast<uint32_t>(values.size()));
}

unsigned CSVFile::nextFilledRow(unsigned row) const
{
    while (row < rows.size() && rows[row].empty()) ++row;
    return std::min<unsigned>(row, static_cast<unsigned>(rows.size()));
}

CSVFile::const_iterator CSVFile::begin(unsigned row) const
{
    checkOpen();
    if (row >= rows.size()) SYS_THROW("Invalid row idx");
    // When the row holds no value, this moves on to the next filled row, where end(row) lands too,
    // so the range is empty. With rows {a}, {}, {b}, both begin(1) and end(1) are at row 2, column
    // 0.
    return const_iterator(this, nextFilledRow(row), 0);
}

CSVFile::const_iterator CSVFile::end(unsigned row) const
{
    checkOpen();
    if (row >= rows.size()) SYS_THROW("Invalid row idx");
    // Where stepping past the last value of rows 0 to row lands.
    return const_iterator(this, nextFilledRow(row + 1), 0);
}

CSVFile::const_iterator CSVFile::begin() const
{
    return begin(0);
}

CSVFile::const_iterator CSVFile::end() const
{
    return end(rows.empty() ? 0 : static_cast<unsigned>(rows.size() - 1));
}

}  // namespace sys
