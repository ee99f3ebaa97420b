// Built leniently, as the manager's own singleton file: Loki's headers do not
// compile cleanly with this compiler.
#include <loki/Singleton.h>

#include "serial/CmdSerializer.h"
#include "serial/OEBaseServer.h"
#include "serial/OProbeServer.h"

CmdSerializer& CmdSerializer::getInstance()
{
    return Loki::SingletonHolder<CmdSerializer>::Instance();
}

OEBaseServer& OEBaseServer::getInstance()
{
    return Loki::SingletonHolder<OEBaseServer>::Instance();
}

OProbeServer& OProbeServer::getInstance()
{
    return Loki::SingletonHolder<OProbeServer>::Instance();
}
