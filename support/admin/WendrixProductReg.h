#pragma once

#include <cstdint>
#include <string>

#include "platform/win/Registry.h"

namespace admin {

// Handle on the registry key of one product of the maker:
//   root \ nature \ "Tolvane 3D" \ product \ version "." release \ data domain
// opened (read-only mode) or opened-or-created (write mode) level by level.
// Copies share the open key; the destructor does not close it.
class WendrixProductReg {
public:
    enum Range { LOCAL_MACHINE = 0, CURRENT_USER = 1 };
    enum Nature { SOFTWARE = 0, HARDWARE = 1 };
    enum DataDomain { PARAMS = 0, CONFIG = 1 };

    // Access masks of the store.
    static constexpr std::uint32_t KEY_READ_MASK = 0x20019;
    static constexpr std::uint32_t KEY_ALL_ACCESS_MASK = 0xF003F;
    static constexpr std::uint32_t KEY_WOW64_32KEY_FLAG = 0x0200;

    WendrixProductReg();
    WendrixProductReg(const WendrixProductReg& other);
    WendrixProductReg& operator=(const WendrixProductReg& other);
    ~WendrixProductReg();

    void setModeReadOnly(bool readOnly);
    bool isModeReadOnly() const;

    void setRange(Range range);
    Range getRange() const;
    void setNature(Nature nature);
    Nature getNature() const;
    void setDomain(DataDomain domain);
    DataDomain getDomain() const;
    void setProduct(const std::string& product);
    std::string getProduct() const;

    void setVersion(unsigned version, unsigned release);
    void setVersion(unsigned version, unsigned release, unsigned update);
    void getVRU(unsigned& version, unsigned& release, unsigned& update) const;
    // "version.release"
    std::string getVersion() const;
    // "version.release.update"
    std::string getFullVersion() const;

    void open();
    void openKey(const std::string& name);
    void close();
    win::RegKey getOpenKey() const;

    void setValue(const std::string& name, const std::string& text);
    void setValue(const std::string& name, const int& value);
    void checkValue(const std::string& name, int value);
    void checkValue(const std::string& name, const std::string& text);
    bool exist(const std::string& name);
    int getValueInt(const std::string& name);
    std::string getValueStr(const std::string& name);
    void deleteKey(const std::string& name);

    // Value "VR" of the machine-wide CONFIG key of this product and version.
    std::string getCurrentVersion();

private:
    void openLevel(const win::RegKey& parent, const std::string& name);

    std::uint32_t _nAccessMask;
    Range _eRange;
    Nature _eNature;
    DataDomain _eDomain;
    std::string _sProduct;
    unsigned _nVersion;
    unsigned _nRelease;
    unsigned _nUpdate;
    win::RegKey _hOpenKey;
};

// Splits a version text at '.' and ' ' into numbers; writes the first three
// found (others keep their values) and returns how many were found. A piece
// that is not a number logs an error, zeroes all three and returns 0.
unsigned decodeVersion(const std::string& text, unsigned& version, unsigned& release,
                       unsigned& update);

// "YES" / "no"
std::string convertFromBool(bool value);
// true exactly for "YES"
bool convertToBool(const std::string& text);

}  // namespace admin
