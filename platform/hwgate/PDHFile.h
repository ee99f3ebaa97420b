#pragma once

#include <string>

#include "platform/hwgate/DataHandler.h"

// Data handler over a file that holds a memory image: offsets are positions
// in the file, a save past the end extends it (a gap reads as zeros), a read
// of size kWholeSource takes the file from the offset to its end. Every call
// is answered from within it; a read past the end of the file, or any file
// failure, is answered with failure (and no bytes) and sets the handler's
// error. Text and
// binary files are read and written alike, byte for byte.
class PDHFile : public DataHandler {
public:
    PDHFile() = default;

    void setFileAsBinary(bool binary) { _bBinary = binary; }
    bool isFileBinary() const { return _bBinary; }
    void setFilename(const std::string& name) { _sFilename = name; }
    const std::string& getFilename() const { return _sFilename; }

    // A file name is set and the file exists or its folder does.
    bool isSrcAvailable() override;
    void read(unsigned long offset, unsigned long size) override;
    void save(unsigned long offset, unsigned long size,
              boost::shared_array<unsigned char> bytes) override;

private:
    bool _bBinary = true;
    std::string _sFilename;
};
