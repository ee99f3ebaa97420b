#pragma once

#include <boost/lexical_cast.hpp>
#include <cstdint>
#include <string>
#include <vector>

#include "support/system/CSVFile.h"

namespace sys {

// Writer: values are collected in the table and, at close, written with
// aligned columns, each line one info-level message on the named log4cplus
// logger (the caller gives that logger its file output). Every line ends
// with the separator.
class OCSVFile : public CSVFile {
public:
    using Manipulator = OCSVFile& (*)(OCSVFile&);

    OCSVFile();
    // An open writer logs "File <logger name> not close" and writes nothing;
    // never raises.
    ~OCSVFile() override;

    void setLoggerName(const std::string& name);
    const std::string& getLoggerName() const;
    void clear() { clearAll(); }

    OCSVFile& operator<<(Manipulator manipulator) { return manipulator(*this); }
    // Any value, as text; one text may carry several values (separators) and
    // several lines (line feeds).
    template <class T>
    OCSVFile& operator<<(const T& value)
    {
        insert(boost::lexical_cast<std::string>(value));
        return *this;
    }

protected:
    void insert(const std::string& text);
    void insert(const std::string& text, std::vector<std::string>& values);
    void computeColSize();
    void computeColSize(const std::vector<std::string>& values);
    void writeData();
    void writeData(const std::vector<std::string>& values);
    void openFile() override;
    void closeFile() override;

private:
    friend OCSVFile& endLine(OCSVFile& file);

    std::string loggerName;
    std::vector<uint32_t> colSizes;
    bool newLinePending = false;
};

// Ends the current line: the next value starts a new one.
OCSVFile& endLine(OCSVFile& file);

}  // namespace sys
