#pragma once

#include <fstream>
#include <string>
#include <vector>

#include "support/system/CSVFile.h"

namespace sys {

// Reader: loads the whole file into the table when it is opened. Lines end
// with LF or CR LF. File name and tags are set again before every open.
class ICSVFile : public CSVFile {
public:
    ICSVFile();
    // An open reader logs "File <name> not close"; never raises.
    ~ICSVFile() override;

    void setFileName(const std::string& name);
    const std::string& getFileName() const;

protected:
    void openFile() override;
    void closeFile() override;
    // Next line without its line end; false at the end of the file (the text
    // read so far is still delivered).
    bool getLine(std::string& line);
    void readData(const std::string& line, std::vector<std::string>& values);

private:
    std::string fileName;
    std::ifstream stream;
};

}  // namespace sys
