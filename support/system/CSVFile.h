#pragma once

#include <cstdint>
#include <iterator>
#include <string>
#include <vector>

namespace sys {

// A table of text values kept in separator-delimited text files: one row per
// line, values split at every separator character (";" by default), without
// quoting, each trimmed of spaces. Rows may have different lengths; a column
// inside the widest row but beyond a row's own values reads as
// "MISSING_VALUE". Optional start and end tag lines frame the data; an
// optional header line names the columns.
class CSVFile {
public:
    class const_iterator;

    CSVFile();
    CSVFile(const CSVFile&) = delete;
    CSVFile& operator=(const CSVFile&) = delete;
    virtual ~CSVFile();

    bool isOpen() const { return opened; }
    void open(bool header);
    void close();
    bool hasHeader() const;
    // Tags hold for the next open only.
    void setFileTags(const std::string& start, const std::string& end);
    void setSeparator(const std::string& s) { separator = s; }
    const std::string& getSeparator() const { return separator; }
    static const std::string& getMissingValue();

    // Rows, the header not counted.
    unsigned getNbLines() const;
    unsigned getMaxNbCol() const;
    // -1 while the header line is being written.
    int getCurRowIdx() const;
    unsigned getCurColIdx() const;
    unsigned getLineNbCol(unsigned row) const;
    unsigned getCurLineNbCol() const;

    unsigned getHeaderValueIdx(const std::string& name) const;
    // References into the table, valid until the next close.
    const std::string& getHeaderValue(unsigned col) const;
    const std::string& getValue(unsigned row, unsigned col) const;
    const std::string& getValue(unsigned row, const std::string& name) const;

    // Iterators walk the values of all rows, row after row, skipping rows
    // without values. The end of a range is the position that stepping past
    // its last value reaches.
    const_iterator begin() const;
    const_iterator end() const;
    const_iterator begin(unsigned row) const;
    const_iterator end(unsigned row) const;

protected:
    virtual void openFile() = 0;
    virtual void closeFile() = 0;

    const std::vector<std::string>& getRowData(unsigned row) const;
    void clearAll();
    // Appends the values of one line (split and trimmed) to values.
    void splitLine(const std::string& line, std::vector<std::string>& values);
    void checkOpen() const;
    // First row at or after row that holds a value, or the row count.
    unsigned nextFilledRow(unsigned row) const;

    std::string separator;
    bool useFileTags = false;
    std::string startTag;
    std::string endTag;
    bool headerSet = false;
    std::vector<std::string> header;
    std::vector<std::vector<std::string>> rows;
    bool opened = false;
    bool withHeader = false;
    uint32_t maxNbCol = 0;
    int32_t curRowIdx = 0;
    uint32_t curColIdx = 0;

    friend class const_iterator;
};

class CSVFile::const_iterator {
public:
    using iterator_category = std::random_access_iterator_tag;
    using value_type = std::string;
    using difference_type = int;
    using pointer = const std::string*;
    using reference = const std::string&;

    const_iterator() = default;
    const_iterator(const const_iterator&) = default;
    const_iterator& operator=(const const_iterator&) = default;

    reference operator*() const;
    pointer operator->() const;

    bool operator==(const const_iterator& other) const
    {
        return file == other.file && rowIdx == other.rowIdx && colIdx == other.colIdx;
    }
    bool operator!=(const const_iterator& other) const { return !(*this == other); }
    bool operator<(const const_iterator& other) const;
    bool operator>(const const_iterator& other) const;
    bool operator<=(const const_iterator& other) const { return !(*this > other); }
    bool operator>=(const const_iterator& other) const { return !(*this < other); }

    const_iterator& operator++()
    {
        increment(1);
        return *this;
    }
    const_iterator operator++(int)
    {
        const_iterator before(*this);
        increment(1);
        return before;
    }
    const_iterator& operator--()
    {
        decrement(1);
        return *this;
    }
    const_iterator operator--(int)
    {
        const_iterator before(*this);
        decrement(1);
        return before;
    }
    const_iterator& operator+=(int n)
    {
        move(n);
        return *this;
    }
    const_iterator& operator-=(int n)
    {
        move(-static_cast<long long>(n));
        return *this;
    }
    const_iterator operator+(int n) const
    {
        const_iterator moved(*this);
        moved += n;
        return moved;
    }
    const_iterator operator-(int n) const
    {
        const_iterator moved(*this);
        moved -= n;
        return moved;
    }

    unsigned getRowIdx() const;
    unsigned getColIdx() const;

protected:
    void increment(unsigned long long n);
    void decrement(unsigned long long n);
    void move(long long n);

private:
    friend class CSVFile;
    const_iterator(const CSVFile* f, unsigned row, unsigned col) : file(f), rowIdx(row), colIdx(col)
    {
    }
    void checkFile() const;
    const std::vector<std::string>& rowData(unsigned row) const { return file->rows[row]; }

    const CSVFile* file = nullptr;
    uint32_t rowIdx = 0;
    uint32_t colIdx = 0;
};

}  // namespace sys
