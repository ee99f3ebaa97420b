#pragma once

#include <cstdint>
#include <string>

#include "platform/win/WinTypes.h"

// Stand-in for the Windows Installer calls that list installed products and
// read a package's summary information.
//
// Products are keys of the registry store (platform/win): one key per product
// code under HKEY_LOCAL_MACHINE\SOFTWARE\Installer\Products, with the string
// values "ProductName", "LocalPackage" and "InstallLocation" (product
// properties are looked up by those names). A package file is a text of one
// "<property id>=<text>" per line.
//
// Text buffers follow the installer's rule: `*cchValue` gives the buffer size
// in characters, terminator included; on return it holds the length of the
// whole value without terminator. A buffer too small gets the value cut to fit
// (terminated) and ERROR_MORE_DATA.
namespace msi {

using win::DWORD;
using win::UINT;
using MSIHANDLE = std::uint32_t;

using win::ERROR_INVALID_HANDLE;
using win::ERROR_INVALID_PARAMETER;
using win::ERROR_SUCCESS;
constexpr UINT ERROR_MORE_DATA = 234;
constexpr UINT ERROR_NO_MORE_ITEMS = 259;
constexpr UINT ERROR_UNKNOWN_PRODUCT = 1605;
constexpr UINT ERROR_UNKNOWN_PROPERTY = 1608;
constexpr UINT ERROR_BAD_CONFIGURATION = 1610;  // the product store cannot be read
constexpr UINT ERROR_INSTALL_PACKAGE_OPEN_FAILED = 1619;
constexpr UINT ERROR_INSTALL_PACKAGE_INVALID = 1620;

// Summary information property ids and types used here.
constexpr UINT PID_TEMPLATE = 7;
constexpr UINT VT_EMPTY = 0;
constexpr UINT VT_LPSTR = 30;

// Product codes are at most 38 characters (a braced GUID).
constexpr DWORD kProductCodeLength = 38;

// The product code of product `index` (creation order) into `productBuf`,
// which holds kProductCodeLength + 1 characters; ERROR_NO_MORE_ITEMS past the
// last product.
UINT MsiEnumProducts(DWORD index, char* productBuf);

// A property of an installed product. A null `value` with a `cchValue` only
// asks for the length.
UINT MsiGetProductInfo(const char* product, const char* property, char* value, DWORD* cchValue);

// Opens the summary information of the package file at `databasePath`
// (`database` must be 0, `updateCount` is not used: read only).
UINT MsiGetSummaryInformation(MSIHANDLE database, const char* databasePath, UINT updateCount,
                              MSIHANDLE* summaryInfo);

// A property of an open summary. Every property of a package file is text
// (VT_LPSTR); one the package lacks is VT_EMPTY with an empty value.
// `intValue` and `fileTime` may be null and are not written.
UINT MsiSummaryInfoGetProperty(MSIHANDLE summaryInfo, UINT property, UINT* dataType, int* intValue,
                               void* fileTime, char* value, DWORD* cchValue);

UINT MsiCloseHandle(MSIHANDLE handle);

// For tests and tools, without installer counterpart: records a product
// (replacing its values when the code is known) and forgets one.
UINT registerProduct(const std::string& productCode, const std::string& productName,
                     const std::string& localPackage, const std::string& installLocation);
UINT unregisterProduct(const std::string& productCode);

}  // namespace msi
