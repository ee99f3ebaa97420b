#include "devices/eyetalvik/DHTalvik.h"

#include <log4cplus/loggingmacros.h>

#include <set>
#include <vector>

#include "cameras/IEEE1394Camera.h"
#include "cameras/IEEE1394VideoServer.h"
#include "devices/eyetalvik/EyeTalvikLogger.h"

namespace talvik {

IEEE1394Camera& DHTalvik::cam() const
{
    return videoServer().getCamera(_guid);
}

bool DHTalvik::isSrcAvailable()
{
    try {
        std::set<su::CamGUID> guids;
        videoServer().getCamsList(guids);
        return guids.count(_guid) != 0 && cam().testCommunication();
    } catch (const Error&) {
        return false;
    }
}

void DHTalvik::read(unsigned long offset, unsigned long size)
{
    std::vector<unsigned char> buffer(size);
    bool ok = true;
    try {
        cam().readUserMemory(static_cast<unsigned int>(offset), buffer.data(),
                             static_cast<unsigned int>(size));
        setError(DHE_None);
    } catch (const Error& e) {
        LOG4CPLUS_WARN(g_eyeTalvikLogger, "DHTalvik::read " << _guid.to_string() << " failed "
                                                             << errorMessage(e));
        ok = false;
        setError(DHE_Failed);
    }
    if (getCB()) getCB()->onDataRed(ok, offset, size, buffer.data());
}

void DHTalvik::save(unsigned long offset, unsigned long size,
                    boost::shared_array<unsigned char> bytes)
{
    bool ok = true;
    try {
        cam().writeUserMemory(static_cast<unsigned int>(offset), bytes.get(),
                              static_cast<unsigned int>(size));
        setError(DHE_None);
    } catch (const Error& e) {
        LOG4CPLUS_WARN(g_eyeTalvikLogger, "DHTalvik::save " << _guid.to_string() << " failed "
                                                             << errorMessage(e));
        ok = false;
        setError(DHE_Failed);
    }
    if (getCB()) getCB()->onDataSaved(ok, offset, size, bytes.get());
}

}  // namespace talvik
