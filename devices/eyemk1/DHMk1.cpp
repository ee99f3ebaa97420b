#include "devices/eyemk1/DHMk1.h"

#include <log4cplus/logger.h>
#include <log4cplus/loggingmacros.h>

#include <cstdint>

#include "devices/eyemk1/EyeMk1Logger.h"
#include "serial/OEBaseServer.h"

namespace v1 {

DHMk1::DHMk1(unsigned char logicalAddress) : _nLogicalAddress(logicalAddress)
{
    if (logicalAddress > 7)
        EYEMK1_THROW(withAddress("DHMk1::DHMk1() incorrect logical adress ", logicalAddress));
}

OmbrelEyesBase& DHMk1::base() const
{
    return oeBaseServer().getBase(_nLogicalAddress);
}

bool DHMk1::isSrcAvailable()
{
    _bSrcAvailable = oeBaseServer().baseExists(_nLogicalAddress);
    return _bSrcAvailable;
}

void DHMk1::read(unsigned long offset, unsigned long size)
{
    if (!isSrcAvailable()) EYEMK1_THROW("DHMk1::read src device not available ");
    base().readStoredData(static_cast<std::uint32_t>(offset), static_cast<std::uint32_t>(size));
}

void DHMk1::save(unsigned long offset, unsigned long size, boost::shared_array<unsigned char> data)
{
    if (!isSrcAvailable()) EYEMK1_THROW("DHMk1::save src device not available ");
    base().writeStoredData(static_cast<std::uint32_t>(offset), static_cast<std::uint32_t>(size),
                           data.get());
}

void DHMk1::onCmdSuccessful(int id, osc::BaseDataType type)
{
    LOG4CPLUS_DEBUG(g_eyeMk1Logger, "DHMk1 receive onCmdSuccessful " << id);
    onTransfer(id, type, true);
}

void DHMk1::onConnectionError(int id, osc::BaseDataType type)
{
    LOG4CPLUS_INFO(g_eyeMk1Logger, "DHMk1 receive onConnectionError " << id);
    onTransfer(id, type, false);
}

void DHMk1::onTransfer(int id, osc::BaseDataType type, bool ok)
{
    if ((id != -89 && id != -88) || static_cast<int>(type) != 0) return;
    setError(ok ? DHE_None : DHE_Failed);
    std::uint32_t offset = 0, size = 0;
    unsigned char* bytes = base().getCurDataCmd(offset, size);
    const boost::shared_ptr<DataHandlerCB> cb = getCB();
    if (!cb) return;
    if (id == -89)
        cb->onDataRed(ok, offset, size, bytes);
    else
        cb->onDataSaved(ok, offset, size, bytes);
}

}  // namespace v1
