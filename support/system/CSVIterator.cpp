/*
 * Moves a position of row and column through the values of a CSVFile, passing over rows that hold
 * none. The iterator stores the file pointer and two indexes but no reference to a value.
 * Dereferencing goes through CSVFile::getValue, so it raises on a closed file or at the end of the
 * table.
 */
#include "support/system/CSVFile.h"
#include "support/system/SystemError.h"

namespace sys {

void CSVFile::const_iterator::checkFile() const
{
    if (!file) SYS_THROW("Set file before use iterator");
}

CSVFile::const_iterator::reference CSVFile::const_iterator::operator*() const
{
    checkFile();
    return file->getValue(rowIdx, colIdx);
}

CSVFile::const_iterator::pointer CSVFile::const_iterator::operator->() const
{
    return &**this;
}

unsigned CSVFile::const_iterator::getRowIdx() const
{
    checkFile();
    return rowIdx;
}

unsigned CSVFile::const_iterator::getColIdx() const
{
    checkFile();
    return colIdx;
}

bool CSVFile::const_iterator::operator<(const const_iterator& other) const
{
    // Positions in different files have no order, so this raises, whereas operator== gives false
    // for them.
    if (file != other.file) SYS_THROW("Can't compare iterators, files differ");
    return rowIdx != other.rowIdx ? rowIdx < other.rowIdx : colIdx < other.colIdx;
}

bool CSVFile::const_iterator::operator>(const const_iterator& other) const
{
    if (file != other.file) SYS_THROW("Can't compare iterators, files differ");
    return rowIdx != other.rowIdx ? rowIdx > other.rowIdx : colIdx > other.colIdx;
}

void CSVFile::const_iterator::increment(unsigned long long n)
{
    checkFile();
    if (n == 0) return;
    const auto rowCount = static_cast<uint32_t>(file->rows.size());
    if (rowIdx >= rowCount) SYS_THROW("Can't increment iterator");
    // With rows {a, b}, {}, {c}, a step of 2 from row 0, column 0 uses up both values and lands on
    // row 2, column 0. A step of 3 reaches row 3, column 0, which is the end, and a step of 4
    // raises there.
    unsigned long long left = n;
    for (;;) {
        const auto size = static_cast<unsigned long long>(rowData(rowIdx).size());
        if (colIdx + left < size) {
            colIdx += static_cast<uint32_t>(left);
            return;
        }
        // Steps to the first value of the next row that holds one.
        left -= size > colIdx ? size - colIdx : 0;
        rowIdx = file->nextFilledRow(rowIdx + 1);
        colIdx = 0;
        if (rowIdx >= rowCount) {
            if (left > 0) SYS_THROW("Can't increment iterator");
            return;
        }
        if (left == 0) return;
    }
}

void CSVFile::const_iterator::decrement(unsigned long long n)
{
    checkFile();
    if (n == 0) return;
    if (rowIdx == 0 && colIdx == 0) SYS_THROW("Can't decrement iterator");
    // In rows {a, b}, {}, {c}, 2 back from the end goes to c and then to row 0, column 1.
    unsigned long long left = n;
    for (;;) {
        if (left <= colIdx) {
            colIdx -= static_cast<uint32_t>(left);
            return;
        }
        left -= colIdx;
        colIdx = 0;
        // One step to the last value of the previous row that holds one.
        const auto rowCount = static_cast<uint32_t>(file->rows.size());
        uint32_t row = rowIdx;
        do {
            // Reached when only empty rows lie before the position.
            if (row == 0) SYS_THROW("Invalid line idx");
            --row;
        } while (row >= rowCount || rowData(row).empty());
        rowIdx = row;
        colIdx = static_cast<uint32_t>(rowData(row).size() - 1);
        --left;
    }
}

void CSVFile::const_iterator::move(long long n)
{
    // The operators widen their int to long long first, so negating even the smallest int can't
    // overflow.
    if (n > 0)
        increment(static_cast<unsigned long long>(n));
    else if (n < 0)
        decrement(static_cast<unsigned long long>(-n));
}

}  // namespace sys
