#pragma once

#include <cstdint>
#include <string>

#include "platform/com/Comdef.h"

// Globally unique ids of interfaces and classes, compared by value. Text form
// "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" in capitals.
struct GUID {
    std::uint32_t Data1 = 0;
    std::uint16_t Data2 = 0;
    std::uint16_t Data3 = 0;
    std::uint8_t Data4[8] = {0, 0, 0, 0, 0, 0, 0, 0};
};
using IID = GUID;
using CLSID = GUID;
using REFGUID = const GUID&;
using REFIID = const IID&;
using REFCLSID = const CLSID&;

inline bool operator==(const GUID& a, const GUID& b)
{
    if (a.Data1 != b.Data1 || a.Data2 != b.Data2 || a.Data3 != b.Data3) return false;
    for (int i = 0; i < 8; ++i)
        if (a.Data4[i] != b.Data4[i]) return false;
    return true;
}
inline bool operator!=(const GUID& a, const GUID& b) { return !(a == b); }
// An order for maps; it means nothing else.
bool operator<(const GUID& a, const GUID& b);
inline bool IsEqualGUID(REFGUID a, REFGUID b) { return a == b; }
inline bool IsEqualIID(REFIID a, REFIID b) { return a == b; }

constexpr GUID GUID_NULL{};

namespace com {

// The "{...}" form.
std::string guidText(REFGUID id);
// Reads the "{...}" form (hex digits of either case); false, `id` untouched,
// for anything else.
bool parseGuid(const std::string& text, GUID& id);

}  // namespace com

// The system's form: the "{...}" text as UTF-16 with its terminator into
// `buffer`; answers the characters written with the terminator (39), 0 when
// `size` is too small.
int StringFromGUID2(REFGUID id, char16_t* buffer, int size);
