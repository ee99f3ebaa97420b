#include "devices/wandgen2/PDHV2.h"

#include <log4cplus/loggingmacros.h>

#include <memory>
#include <new>
#include <string>

#include "devices/dudovoz/dudovoz.h"
#include "devices/wandgen2/WandGen2Logger.h"

PDHV2::PDHV2(unsigned long probeId) : _nProbeId(probeId)
{
    NodeType type = NT_Dongle;
    const ErrorCode rc = getNodeType(static_cast<uint32_t>(probeId), &type);
    if (rc != DE_Success || type != NT_Probe)
        WANDGEN2_THROW("PDHV2::PDHV2() incorrect logical adress " + std::to_string(probeId) +
                       " err " + std::to_string(rc));
}

PDHV2::~PDHV2() = default;

bool PDHV2::isSrcAvailable()
{
    bool available = false;
    const ErrorCode rc = isNodeAvailable(static_cast<uint32_t>(_nProbeId), &available);
    if (rc != DE_Success) {
        LOG4CPLUS_ERROR(g_wandGen2Logger, "PDHV2::isSrcAvailable() failed with code " << rc);
        return false;
    }
    return available;
}

void PDHV2::read(unsigned long offset, unsigned long size)
{
    const auto cb = getCB();
    if (!cb) WANDGEN2_THROW("PDHV2 CB not defined");
    if (!isSrcAvailable()) WANDGEN2_THROW("PDHV2::read src device not available ");
    std::unique_ptr<char[]> buffer(new (std::nothrow) char[size ? size : 1]);
    if (!buffer) {
        LOG4CPLUS_ERROR(g_wandGen2Logger,
                        "PDHV2::read() could not allocate memory for  " << size);
        cb->onDataRed(false, offset, size, nullptr);
        return;
    }
    const ErrorCode rc = readMemory(static_cast<uint32_t>(_nProbeId),
                                    static_cast<uint32_t>(offset),
                                    static_cast<uint32_t>(size), buffer.get());
    if (rc != DE_Success) {
        LOG4CPLUS_ERROR(g_wandGen2Logger, "PDHV2::read() failed with code " << rc);
        buffer.reset();
        cb->onDataRed(false, offset, size, nullptr);
        return;
    }
    cb->onDataRed(true, offset, size, reinterpret_cast<unsigned char*>(buffer.get()));
}

void PDHV2::save(unsigned long offset, unsigned long size,
                 boost::shared_array<unsigned char> bytes)
{
    const auto cb = getCB();
    if (!cb) WANDGEN2_THROW("PDHV2 CB not defined");
    if (!isSrcAvailable()) WANDGEN2_THROW("PDHV2::save src device not available ");
    const ErrorCode rc = writeMemory(static_cast<uint32_t>(_nProbeId),
                                     static_cast<uint32_t>(offset),
                                     static_cast<uint32_t>(size),
                                     reinterpret_cast<const char*>(bytes.get()));
    if (rc != DE_Success)
        LOG4CPLUS_ERROR(g_wandGen2Logger, "PDHV2::save() failed with code " << rc);
    cb->onDataSaved(rc == DE_Success, offset, size, bytes.get());
}
