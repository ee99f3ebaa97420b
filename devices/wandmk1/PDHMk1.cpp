#include "devices/wandmk1/PDHMk1.h"

#include <log4cplus/logger.h>
#include <log4cplus/loggingmacros.h>

#include <string>

#include "devices/wandmk1/WandMk1Logger.h"
#include "platform/hwgate/DataHandlerCB.h"
#include "serial/OProbeServer.h"
#include "serial/OmbrelProbeBase.h"

namespace v1 {

namespace {

constexpr int kReadStoredDataCmd = -89;
constexpr int kWriteStoredDataCmd = -88;

}  // namespace

PDHMk1::PDHMk1(unsigned long address) : _nAddress(static_cast<std::uint8_t>(address))
{
    if (address > 7)
        WANDMK1_THROW("PDHMk1::PDHMk1() incorrect logical adress " + std::to_string(address));
}

PDHMk1::~PDHMk1() = default;

boost::shared_ptr<OmbrelProbeBase> PDHMk1::probe() const
{
    return oprobeServer().getBase(_nAddress, false);
}

bool PDHMk1::isSrcAvailable()
{
    _bSrcAvailable = oprobeServer().isProbeKnown(_nAddress);
    return _bSrcAvailable;
}

void PDHMk1::read(unsigned long offset, unsigned long size)
{
    const boost::shared_ptr<OmbrelProbeBase> base = isSrcAvailable() ? probe() : nullptr;
    if (!base) WANDMK1_THROW("PDHMk1::read src device not available ");
    base->readStoredData(static_cast<unsigned int>(offset), static_cast<unsigned int>(size));
}

void PDHMk1::save(unsigned long offset, unsigned long size,
                  boost::shared_array<unsigned char> bytes)
{
    const boost::shared_ptr<OmbrelProbeBase> base = isSrcAvailable() ? probe() : nullptr;
    if (!base) WANDMK1_THROW("PDHMk1::save src device not available ");
    _pSaved = bytes;
    base->writeStoredData(static_cast<unsigned int>(offset), static_cast<unsigned int>(size),
                          bytes.get());
}

void PDHMk1::onCmdSuccessful(int id, int type)
{
    LOG4CPLUS_INFO(g_wandMk1Logger, "PDHMk1 receive onCmdSuccessful " << id);
    onResult(true, id, type);
}

void PDHMk1::onConnectionError(int id, int type)
{
    LOG4CPLUS_INFO(g_wandMk1Logger, "PDHMk1 receive onConnectionError " << id);
    onResult(false, id, type);
}

void PDHMk1::onResult(bool ok, int id, int type)
{
    if (type != 0 || (id != kReadStoredDataCmd && id != kWriteStoredDataCmd)) return;
    setError(ok ? DHE_None : DHE_Failed);
    std::uint32_t offset = 0, size = 0;
    const boost::shared_ptr<OmbrelProbeBase> base = probe();
    unsigned char* bytes = base ? base->getCurDataCmd(offset, size) : nullptr;
    const boost::shared_ptr<DataHandlerCB> cb = getCB();
    if (id == kWriteStoredDataCmd) _pSaved.reset();
    if (!cb) return;
    if (id == kReadStoredDataCmd)
        cb->onDataRed(ok, offset, size, bytes);
    else
        cb->onDataSaved(ok, offset, size, bytes);
}

}  // namespace v1
