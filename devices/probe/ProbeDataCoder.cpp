/*
 * Holds what every coder shares. Copies also take over the versions, the ongoing counts and the
 * last record, so a copy made during a request counts that request as its own.
 */
#include "devices/probe/ProbeDataCoder.h"

#include <log4cplus/logger.h>
#include <log4cplus/loggingmacros.h>

#include "devices/probe/ProbeLogger.h"

ProbeDataCoder::ProbeDataCoder(boost::shared_ptr<DataHandler> handler)
    : _pDataHandler(std::move(handler))
{
}

ProbeDataCoder::ProbeDataCoder(const ProbeDataCoder& other) = default;
ProbeDataCoder& ProbeDataCoder::operator=(const ProbeDataCoder& other) = default;
ProbeDataCoder::~ProbeDataCoder() = default;

void ProbeDataCoder::setOutputVersion(unsigned short version)
{
    _nOutputVersion = version;
}

void ProbeDataCoder::takeHandlerError(const char* noCallbackWarning)
{
    // Other handler errors leave _eError as it was; the receiver is told either way.
    if (_pDataHandler && _pDataHandler->getError() == DataHandler::DHE_Failed)
        _eError = PDCHandlerError;
    if (_pCB)
        _pCB->onError();
    else
        LOG4CPLUS_WARN(g_probeLogger, noCallbackWarning);
}
