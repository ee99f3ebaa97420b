#pragma once

#include <boost/shared_ptr.hpp>
#include <list>
#include <string>
#include <vector>

#include "comm/doortalk/PartAlignementData.h"
#include "comm/doortalk/ServiceData.h"
#include "comm/doortalk/StatusData.h"
#include "comm/doortalk/UtoPartAlignementCB.h"

class Vector;

namespace oisa {

// Events of the part-alignment view service (server to user side). Every
// operation does nothing by default.
class PartAlignementToUCB {
public:
    virtual ~PartAlignementToUCB();
    // Rigid-body names and their reflector counts, of the same length.
    virtual void onInitView(std::list<std::string>&, std::list<unsigned int>&) {}
    virtual void onError(PartAlignementData::Error) {}
    virtual void onError(ActionError) {}
    virtual void onStatusNotify(const PartAlignementData::Status&) {}
    // Targets with one property each, then two groups of a coordinate-system
    // status, a 16-bit value and six doubles.
    virtual void onData(const std::vector<Vector>&, const std::vector<int>&,
                        const StatusData::CSStatus&, unsigned short, double, double, double,
                        double, double, double, const StatusData::CSStatus&, unsigned short,
                        double, double, double, double, double, double)
    {
    }
    virtual void onClean3DView() {}
    virtual void onCloseView() {}
};

// The server side's events interface holding the requests handler.
class PartAlignementToUDoor : public PartAlignementToUCB {
public:
    void setCallback(boost::shared_ptr<UtoPartAlignementCB> callback)
    {
        _pCallback = std::move(callback);
    }
    void removeCB() { _pCallback.reset(); }

protected:
    boost::shared_ptr<UtoPartAlignementCB> _pCallback;
};

}  // namespace oisa
