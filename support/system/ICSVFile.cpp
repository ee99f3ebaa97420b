/*
 * Fills the CSVFile table from a text file in one pass while it is being opened; later access uses
 * the table and not the stream. The first data line becomes the header when one is expected and
 * the others become rows. An end tag stops the reading, so lines after it are ignored.
 */
#include "support/system/ICSVFile.h"

#include <log4cplus/logger.h>
#include <log4cplus/loggingmacros.h>

#include "support/system/SystemError.h"
#include "support/system/TextLine.h"

namespace sys {

ICSVFile::ICSVFile() = default;

ICSVFile::~ICSVFile()
{
    if (opened) {
        try {
            LOG4CPLUS_ERROR(g_systemLogger, "File " << fileName << " not close");
        } catch (...) {
        }
    }
}

void ICSVFile::setFileName(const std::string& name)
{
    if (opened) SYS_THROW("Close file before use");
    fileName = name;
}

const std::string& ICSVFile::getFileName() const
{
    if (fileName.empty()) SYS_THROW("Set File name before use");
    return fileName;
}

bool ICSVFile::getLine(std::string& line)
{
    std::getline(stream, line);
    // Tested before fail, because the read after a final line break sets both flags. That read
    // delivers an empty text, so without tags or header "a" plus a line break loads as two rows,
    // the second without values.
    if (stream.eof()) {
        dropCarriageReturn(line);
        return false;
    }
    if (stream.fail()) SYS_THROW("Can't read data in file " + fileName);
    dropCarriageReturn(line);
    return true;
}

void ICSVFile::readData(const std::string& line, std::vector<std::string>& values)
{
    splitLine(line, values);
}

void ICSVFile::openFile()
{
    const std::string name = getFileName();
    stream.close();
    stream.clear();
    stream.open(name, std::ios::in);
    if (!stream.is_open()) SYS_THROW("Can't open file " + name + " for read");

    if (useFileTags) {
        std::string first;
        if (!getLine(first)) SYS_THROW("Empty file " + name);
        if (first != startTag) SYS_THROW("Invalid file, can't find file start tag");
    }
    bool endTagFound = false;
    bool more = true;
    while (more) {
        std::string line;
        more = getLine(line);
        if (useFileTags && line == endTag) {
            endTagFound = true;
            break;
        }
        if (withHeader && !headerSet) {
            readData(line, header);
            headerSet = true;
        } else {
            rows.emplace_back();
            readData(line, rows.back());
        }
    }
    if (useFileTags && !endTagFound) SYS_THROW("Invalid file, can't find file end tag");
    // Reached only with tags, when the end tag directly follows the start tag. Without tags the
    // loop runs at least once and sets the header, even from an empty file.
    if (withHeader && !headerSet) SYS_THROW("Invalid file, can't find header");
}

void ICSVFile::closeFile()
{
    stream.close();
    stream.clear();
    fileName.clear();
}

}  // namespace sys
