#include "devices/probe/ProbeDataCoder.h"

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

bool ProbeDataCoder::handlerFailed() const
{
    return _pDataHandler && _pDataHandler->getError() == DataHandler::DHE_Failed;
}
