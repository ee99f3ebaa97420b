// Built leniently and on its own: Loki's headers do not compile cleanly with
// this compiler.
#include <loki/Singleton.h>

#include "server/conductor/HistoryUseLog.h"
#include "server/conductor/OmbrelSurvey.h"

OmbrelSurvey& OmbrelSurvey::getInstance()
{
    return Loki::SingletonHolder<OmbrelSurvey>::Instance();
}

HistoryUseLog& HistoryUseLog::getInstance()
{
    return Loki::SingletonHolder<HistoryUseLog>::Instance();
}
