#pragma once

#include <cstdint>
#include <string>

#include "support/admin/WendrixProductReg.h"

class OisSettings;

// Where the client finds the server and its files: the data path of the
// installed viewer (registry) and the connection settings kept below it.
class IMetSettings : public admin::WendrixProductReg {
public:
    explicit IMetSettings(const std::string& version);

    // Reads "config/configOSP.cfg" into `settings`; false only when the file
    // is missing (a damaged file leaves `settings` as it was).
    bool loadSettings(OisSettings& settings);
    // `name` below the data path.
    std::string getFullPath(const std::string& name) const;
    // "version.release.update"
    std::string getVersion() const;

    std::uint32_t _nPort;
    std::string _sAddress;
    std::string _sDataPath;
};
