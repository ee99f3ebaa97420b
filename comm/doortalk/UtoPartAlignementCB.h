#pragma once

#include <boost/shared_ptr.hpp>
#include <string>

namespace oisa {

class PartAlignementToUCB;

// Requests of the part-alignment view service (user side to server).
class UtoPartAlignementCB {
public:
    virtual ~UtoPartAlignementCB();
    virtual void onAbort() {}
    virtual void onApply(const std::string&, const std::string&) {}
};

// The user side's requests interface holding the events handler.
class UtoPartAlignementDoor : public UtoPartAlignementCB {
public:
    void setCallback(boost::shared_ptr<PartAlignementToUCB> callback)
    {
        _pCallback = std::move(callback);
    }
    void removeCB() { _pCallback.reset(); }

protected:
    boost::shared_ptr<PartAlignementToUCB> _pCallback;
};

}  // namespace oisa
