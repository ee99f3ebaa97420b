/*
 * Keeps installed products in the registry and answers installer queries about them. Each product
 * is a subkey named by its code: registerProduct writes it, MsiEnumProducts and MsiGetProductInfo
 * read it, unregisterProduct deletes it. Separately, MsiGetSummaryInformation parses a text
 * package into a table in memory and gives out a handle, which MsiSummaryInfoGetProperty reads
 * until MsiCloseHandle removes it. The query functions return their texts through copyOut, and
 * failures come back as Windows error codes.
 */
#include "platform/msi/Msi.h"

#include <log4cplus/logger.h>
#include <log4cplus/loggingmacros.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <vector>

#include "platform/win/Registry.h"

namespace msi {

namespace {

log4cplus::Logger& logger()
{
    static log4cplus::Logger l = log4cplus::Logger::getInstance("Msi");
    return l;
}

const std::vector<std::string>& productsPath()
{
    static const std::vector<std::string> path{"SOFTWARE", "Installer", "Products"};
    return path;
}

// The products key, open for `access`; with `create` made when missing.
win::RegStatus openProducts(win::RegAccess access, bool create, win::RegKey& key)
{
    key = win::RegKey::root(win::RegRoot::LocalMachine);
    for (const auto& name : productsPath()) {
        // The key is both parent and result, so each round goes one level down, from the root to
        // Products.
        const win::RegStatus s = create ? win::regCreateKey(key, name, access, key)
                                        : win::regOpenKey(key, name, access, key);
        if (s != win::RegStatus::Ok) return s;
    }
    return win::RegStatus::Ok;
}

// Copies `text` by the installer's buffer rule.
UINT copyOut(const std::string& text, char* value, DWORD* cchValue)
{
    if (!cchValue) return value ? ERROR_INVALID_PARAMETER : ERROR_SUCCESS;
    // The capacity must be read before the next line replaces it with the full length, which
    // excludes the terminator.
    const DWORD size = *cchValue;
    *cchValue = static_cast<DWORD>(text.size());
    if (!value) return ERROR_SUCCESS;
    // No room even for the terminator, and size - 1 below would wrap around.
    if (size == 0) return ERROR_MORE_DATA;
    // With size 4 and "abcdef", n is 3: the caller gets "abc" with its terminator, a length of 6
    // and ERROR_MORE_DATA, and can retry with 7 bytes.
    const std::size_t n = std::min<std::size_t>(text.size(), size - 1);
    std::memcpy(value, text.data(), n);
    value[n] = '\0';
    return n < text.size() ? ERROR_MORE_DATA : ERROR_SUCCESS;
}

bool validProductCode(const std::string& code)
{
    // The code becomes the name of a subkey, and a backslash separates levels in registry paths.
    return !code.empty() && code.size() <= kProductCodeLength && code.find('\\') == std::string::npos;
}

// Parsed packages by handle; the mutex guards both the counter and the map. Handles start at 1
// because 0 stands for no handle.
struct Summaries {
    std::mutex mutex;
    MSIHANDLE next = 1;
    std::map<MSIHANDLE, std::map<UINT, std::string>> open;
};

Summaries& summaries()
{
    static Summaries s;
    return s;
}

// One "<id>=<text>" per line; false on any other line but blank ones.
bool parsePackage(std::istream& in, std::map<UINT, std::string>& properties)
{
    std::string line;
    while (std::getline(in, line)) {
        // getline leaves the carriage return of a CR LF line ending in place.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty()) continue;
        const auto eq = line.find('=');
        // The id has one to nine digits. The largest, 999999999, fits a 32-bit UINT, so the sum
        // below cannot overflow.
        if (eq == 0 || eq == std::string::npos || eq > 9) return false;
        UINT id = 0;
        for (std::size_t i = 0; i < eq; ++i) {
            if (line[i] < '0' || line[i] > '9') return false;
            id = id * 10 + static_cast<UINT>(line[i] - '0');
        }
        // A repeated id replaces the earlier text. "5=" stores an empty text, which still counts
        // as present, and further equals signs belong to the text.
        properties[id] = line.substr(eq + 1);
    }
    // Reaching the end of the file also sets the fail bit, so only bad() tells a read error from a
    // normal end.
    return !in.bad();
}

}  // namespace

// Callers count index up from 0 until ERROR_NO_MORE_ITEMS. The buffer must hold kProductCodeLength
// + 1 bytes, as no size is passed in.
UINT MsiEnumProducts(DWORD index, char* productBuf)
{
    if (!productBuf) return ERROR_INVALID_PARAMETER;
    win::RegKey products;
    win::RegStatus s = openProducts(win::RegAccess::Read, false, products);
    // A store that was never created counts as an empty one, not as an error.
    if (s == win::RegStatus::NotFound) return ERROR_NO_MORE_ITEMS;
    std::string code;
    if (s == win::RegStatus::Ok) s = win::regEnumKey(products, index, code);
    if (s == win::RegStatus::NoMoreItems) return ERROR_NO_MORE_ITEMS;
    if (s != win::RegStatus::Ok) {
        LOG4CPLUS_ERROR(logger(), "product store: " << win::regStatusMessage(s));
        return ERROR_BAD_CONFIGURATION;
    }
    DWORD size = kProductCodeLength + 1;
    return copyOut(code, productBuf, &size);
}

UINT MsiGetProductInfo(const char* product, const char* property, char* value, DWORD* cchValue)
{
    if (!product || !property || !validProductCode(product)) return ERROR_INVALID_PARAMETER;
    win::RegKey key;
    win::RegStatus s = openProducts(win::RegAccess::Read, false, key);
    if (s == win::RegStatus::Ok) s = win::regOpenKey(key, product, win::RegAccess::Read, key);
    // Covers a missing store as well as a missing product. It must be tested before the value
    // query, whose NotFound means an unknown property instead.
    if (s == win::RegStatus::NotFound) return ERROR_UNKNOWN_PRODUCT;
    win::RegValue v;
    if (s == win::RegStatus::Ok) s = win::regQueryValue(key, property, v);
    if (s == win::RegStatus::NotFound) return ERROR_UNKNOWN_PROPERTY;
    if (s != win::RegStatus::Ok) {
        LOG4CPLUS_ERROR(logger(), "product store: " << win::regStatusMessage(s));
        return ERROR_BAD_CONFIGURATION;
    }
    // Values of other types are reported as if absent, because the bytes below are copied out as
    // text.
    if (v.type != win::RegValueType::String) return ERROR_UNKNOWN_PROPERTY;
    return copyOut(std::string(v.data.begin(), v.data.end()), value, cchValue);
}

UINT MsiGetSummaryInformation(MSIHANDLE database, const char* databasePath, UINT /*updateCount*/,
                              MSIHANDLE* summaryInfo)
{
    // Summaries are read by path alone; an open database handle is refused.
    if (!summaryInfo || database != 0 || !databasePath) return ERROR_INVALID_PARAMETER;
    *summaryInfo = 0;
    std::error_code ec;
    std::ifstream in;
    // Opening a directory as a stream can succeed on Linux, hence the test for a regular file.
    // With ec given, a failed lookup returns false and does not throw.
    if (std::filesystem::is_regular_file(databasePath, ec)) in.open(databasePath, std::ios::binary);
    if (!in.is_open()) {
        LOG4CPLUS_WARN(logger(), "cannot open package " << databasePath);
        return ERROR_INSTALL_PACKAGE_OPEN_FAILED;
    }
    std::map<UINT, std::string> properties;
    // Parsing happens before the lock is taken, so a slow file does not hold up users of other
    // handles.
    if (!parsePackage(in, properties)) {
        LOG4CPLUS_WARN(logger(), "not a package: " << databasePath);
        return ERROR_INSTALL_PACKAGE_INVALID;
    }
    Summaries& all = summaries();
    std::lock_guard<std::mutex> lock(all.mutex);
    const MSIHANDLE h = all.next++;
    all.open.emplace(h, std::move(properties));
    *summaryInfo = h;
    return ERROR_SUCCESS;
}

UINT MsiSummaryInfoGetProperty(MSIHANDLE summaryInfo, UINT property, UINT* dataType, int* /*intValue*/,
                               void* /*fileTime*/, char* value, DWORD* cchValue)
{
    std::string text;
    bool present = false;
    {
        Summaries& all = summaries();
        std::lock_guard<std::mutex> lock(all.mutex);
        const auto it = all.open.find(summaryInfo);
        if (it == all.open.end()) return ERROR_INVALID_HANDLE;
        const auto p = it->second.find(property);
        if (p != it->second.end()) {
            present = true;
            // Copied while the lock is held, since MsiCloseHandle on another thread may erase the
            // entry once it is released.
            text = p->second;
        }
    }
    // An absent property is no error: the type is VT_EMPTY and the text empty. The type is set
    // even when copyOut then reports a short buffer.
    if (dataType) *dataType = present ? VT_LPSTR : VT_EMPTY;
    return copyOut(text, value, cchValue);
}

UINT MsiCloseHandle(MSIHANDLE handle)
{
    if (handle == 0) return ERROR_SUCCESS;
    Summaries& all = summaries();
    std::lock_guard<std::mutex> lock(all.mutex);
    // erase returns the number of entries removed, so closing a handle twice gives
    // ERROR_INVALID_HANDLE the second time.
    return all.open.erase(handle) ? ERROR_SUCCESS : ERROR_INVALID_HANDLE;
}

// Creates the store on first use. Each step runs only if the one before succeeded; after a
// failure, values already set are not rolled back.
UINT registerProduct(const std::string& productCode, const std::string& productName,
                     const std::string& localPackage, const std::string& installLocation)
{
    if (!validProductCode(productCode)) return ERROR_INVALID_PARAMETER;
    win::RegKey key;
    win::RegStatus s = openProducts(win::RegAccess::ReadWrite, true, key);
    if (s == win::RegStatus::Ok) s = win::regCreateKey(key, productCode, win::RegAccess::ReadWrite, key);
    if (s == win::RegStatus::Ok) s = win::regSetString(key, "ProductName", productName);
    if (s == win::RegStatus::Ok) s = win::regSetString(key, "LocalPackage", localPackage);
    if (s == win::RegStatus::Ok) s = win::regSetString(key, "InstallLocation", installLocation);
    return s == win::RegStatus::Ok ? ERROR_SUCCESS : ERROR_BAD_CONFIGURATION;
}

UINT unregisterProduct(const std::string& productCode)
{
    if (!validProductCode(productCode)) return ERROR_INVALID_PARAMETER;
    win::RegKey key;
    win::RegStatus s = openProducts(win::RegAccess::ReadWrite, false, key);
    if (s == win::RegStatus::Ok) s = win::regDeleteKey(key, productCode);
    // A missing store and a missing product give the same answer, since s comes from whichever
    // step failed.
    if (s == win::RegStatus::NotFound) return ERROR_UNKNOWN_PRODUCT;
    return s == win::RegStatus::Ok ? ERROR_SUCCESS : ERROR_BAD_CONFIGURATION;
}

}  // namespace msi
