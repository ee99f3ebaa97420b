#pragma once

// What the tests of the command serializer on the base-unit simulator share:
// the serializer, its wait for settling, the closing of its link and the
// reports of a commander's callbacks.

#include <ostream>
#include <string>

#include "platform/win/Window.h"
#include "serial/CmdSerializer.h"
#include "serial/SerialComManager.h"

namespace serializertest {

inline CmdSerializer& serializer()
{
    return CmdSerializer::getInstance();
}

// Pumps until the serializer settled everything it was given.
inline bool settled()
{
    return win::pumpMessagesUntil(
        [] { return serializer().queueSize() == 0 && serializer().isReadyToSend(); });
}

// Stops the serial manager's reception and closes its port.
inline void closeLink()
{
    CSerialComManager::getInstance().KillReceptionHandler();
    CSerialComManager::getInstance().ClosePort();
}

// One callback of a commander: "success" or "error", its id and value.
struct Report {
    std::string what;
    int id;
    int value;
    bool operator==(const Report& o) const
    {
        return what == o.what && id == o.id && value == o.value;
    }
};

inline std::ostream& operator<<(std::ostream& os, const Report& r)
{
    return os << r.what << "(" << r.id << ", " << r.value << ")";
}

}  // namespace serializertest
