// Built leniently and on its own: Loki's headers do not compile cleanly with
// this compiler.
#include <loki/Singleton.h>

#include "frame/OmbrelMonitor.h"

OmbrelMonitor& OmbrelMonitor::getInstance()
{
    return Loki::SingletonHolder<OmbrelMonitor>::Instance();
}
