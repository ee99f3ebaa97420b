#pragma once

#include <string>

#include "platform/hwgate/DataHandler.h"

// The memory of a simulated probe: one file on disk, given once the operator
// has dropped it. Until then one read or one save waits and runs when the
// file is set.
class PDHSimu : public DataHandler {
public:
    PDHSimu() = default;
    PDHSimu(const PDHSimu& other) = default;
    PDHSimu& operator=(const PDHSimu& other) = default;
    ~PDHSimu() override;

    bool isSrcAvailable() override { return _bSrcAvailable; }
    void read(unsigned long offset, unsigned long length) override;
    void save(unsigned long offset, unsigned long length,
              boost::shared_array<unsigned char> data) override;

    // Raises when the file does not exist; runs the waiting request.
    void setFilename(std::string path);
    void setFileAsBinary(bool binary) { _bBinary = binary; }

    const std::string& getFilename() const { return _fileName; }

private:
    bool _bSrcAvailable = false;
    std::string _fileName;
    bool _bPendingRead = false;
    bool _bPendingSave = false;
    unsigned long _nPendingOffset = 0;
    unsigned long _nPendingLength = 0;
    boost::shared_array<unsigned char> _pendingData;
    bool _bBinary = false;
};
