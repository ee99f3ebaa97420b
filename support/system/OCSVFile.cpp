/*
 * Collects text in the CSVFile table and writes it out only on close, as log lines at INFO level.
 * The wait is needed because each column is padded to its widest value, which is known only when
 * all rows are in. insert cuts text into lines and values, endLine ends a line, and closeFile
 * measures the columns before it writes. With INFO disabled nothing is logged, yet close still
 * empties the table.
 */
#include "support/system/OCSVFile.h"

#include <log4cplus/logger.h>
#include <log4cplus/loggingmacros.h>

#include <algorithm>

#include "support/system/SystemError.h"

namespace sys {

namespace {

// Width of a UTF-8 text in characters.
uint32_t characters(const std::string& text)
{
    // Counts the bytes that do not continue a character (10xxxxxx in UTF-8), so a two-byte letter
    // counts once.
    return static_cast<uint32_t>(std::count_if(text.begin(), text.end(), [](char c) {
        return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    }));
}

}  // namespace

OCSVFile::OCSVFile() = default;

OCSVFile::~OCSVFile()
{
    if (opened) {
        try {
            LOG4CPLUS_ERROR(g_systemLogger, "File " << loggerName << " not close");
        } catch (...) {
        }
    }
}

void OCSVFile::setLoggerName(const std::string& name)
{
    if (opened) SYS_THROW("Close file before use");
    loggerName = name;
}

const std::string& OCSVFile::getLoggerName() const
{
    if (loggerName.empty()) SYS_THROW("Set Logger name before use");
    return loggerName;
}

OCSVFile& endLine(OCSVFile& file)
{
    // Only marks the line as ended; the next insert starts the new one. A call at the very end
    // therefore adds no empty row, and two calls in a row count as one.
    file.newLinePending = true;
    return file;
}

void OCSVFile::insert(const std::string& text)
{
    std::string::size_type start = 0;
    for (;;) {
        const auto lineFeed = text.find('\n', start);
        const std::string part = text.substr(start, lineFeed - start);

        if (newLinePending) {
            // The first line end closes the header. Given "a;b", a line feed and "1;2", a and b go
            // to the header, then headerSet turns true and 1 and 2 go to the first row, which is
            // created below because rows is still empty.
            if (withHeader && !headerSet)
                headerSet = true;
            else
                rows.emplace_back();
            newLinePending = false;
        }
        std::vector<std::string>* target = &header;
        if (!withHeader || headerSet) {
            if (rows.empty()) rows.emplace_back();
            target = &rows.back();
        }
        insert(part, *target);
        curRowIdx = static_cast<int32_t>(rows.size()) - 1;

        if (lineFeed == std::string::npos) return;
        newLinePending = true;
        start = lineFeed + 1;
        if (start >= text.size()) return;
    }
}

void OCSVFile::insert(const std::string& text, std::vector<std::string>& values)
{
    std::string::size_type start = 0;
    while (start <= text.size()) {
        auto stop = text.find_first_of(separator, start);
        if (stop == std::string::npos) stop = text.size();
        // Empty parts are dropped and spaces are kept, unlike in splitLine: "a;;b" gives a and b.
        if (stop > start) values.push_back(text.substr(start, stop - start));
        start = stop + 1;
    }
    maxNbCol = std::max<uint32_t>(maxNbCol, static_cast<uint32_t>(values.size()));
    curColIdx = static_cast<uint32_t>(values.size()) - 1;
}

void OCSVFile::computeColSize()
{
    colSizes.assign(maxNbCol, 0);
    if (withHeader) computeColSize(header);
    for (const auto& row : rows) computeColSize(row);
}

void OCSVFile::computeColSize(const std::vector<std::string>& values)
{
    for (std::size_t i = 0; i < values.size() && i < colSizes.size(); ++i)
        colSizes[i] = std::max(colSizes[i], characters(values[i]));
}

void OCSVFile::writeData()
{
    if (withHeader) writeData(header);
    for (const auto& row : rows) writeData(row);
}

void OCSVFile::writeData(const std::vector<std::string>& values)
{
    log4cplus::Logger logger = log4cplus::Logger::getInstance(loggerName);
    if (!logger.isEnabledFor(log4cplus::INFO_LOG_LEVEL)) return;
    // One separator character between and after the values, so that reading
    // back with the same separator gives the same values.
    const std::string after = separator.substr(0, 1);
    std::string line;
    for (std::size_t i = 0; i < values.size(); ++i) {
        line += values[i];
        const uint32_t width = i < colSizes.size() ? colSizes[i] : 0;
        const uint32_t length = characters(values[i]);
        // With ab and abcd in one column, ab gets two spaces. They go before the separator, where
        // splitLine trims them on reading.
        if (length < width) line.append(width - length, ' ');
        line += after;
    }
    logger.forcedLog(log4cplus::INFO_LOG_LEVEL, line, __FILE__, __LINE__);
}

void OCSVFile::openFile()
{
    getLoggerName();
    // An endLine before the last close can leave this set, and the first insert would then mark
    // the new header as set while it is still empty.
    newLinePending = false;
}

void OCSVFile::closeFile()
{
    log4cplus::Logger logger = log4cplus::Logger::getInstance(loggerName);
    // Checked before any output, so a refused close logs nothing and keeps the logger name.
    if (withHeader && !headerSet) SYS_THROW("Init header before use");
    const bool tagsOut = useFileTags && logger.isEnabledFor(log4cplus::INFO_LOG_LEVEL);
    if (tagsOut) logger.forcedLog(log4cplus::INFO_LOG_LEVEL, startTag, __FILE__, __LINE__);
    computeColSize();
    writeData();
    if (tagsOut) logger.forcedLog(log4cplus::INFO_LOG_LEVEL, endTag, __FILE__, __LINE__);
    loggerName.clear();
}

}  // namespace sys
