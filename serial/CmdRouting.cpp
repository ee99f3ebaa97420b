#include "serial/CmdRouting.h"

#include <log4cplus/logger.h>
#include <log4cplus/loggingmacros.h>

#include "serial/BaseCmd.h"
#include "serial/CmdSerializer.h"
#include "serial/LineTalkError.h"

namespace {

constexpr int kReadBaseData = -68;
constexpr int kReadProbeData = -16;

}  // namespace

void CmdRouting::onFinalSuccess(CmdSerializer& serializer, BaseCmd& cmd, unsigned int, long)
{
    if (cmd.getId() == kReadBaseData || cmd.getId() == kReadProbeData)
        serializer.copyReceivedData(cmd);
}

void CmdRouting::onFailure(CmdSerializer&, const BaseCmd&) {}

void CmdRouting::onSoftReset(CmdSerializer&, const BaseCmd&, unsigned char, unsigned long) {}

void CmdRouting::onHardReset(unsigned char, unsigned char, unsigned char)
{
    LOG4CPLUS_TRACE(g_lineTalkLogger, "onHardwareReset");
}

void CmdRouting::onTimer(unsigned int) {}

void CmdRouting::onProbeInput(unsigned int, unsigned char) {}

void CmdRouting::onProbeWakeUp(unsigned char) {}
