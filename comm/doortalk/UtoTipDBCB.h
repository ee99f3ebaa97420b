#pragma once

#include <boost/shared_ptr.hpp>
#include <string>

namespace oisa {

class TipDBToUCB;

// Requests of the tip-database service (user side to server). Every
// operation does nothing by default.
class UtoTipDBCB {
public:
    virtual ~UtoTipDBCB();
    virtual void onListTips() {}
    virtual void onListTipsCal() {}
    // name, diameter, bent
    virtual void onAddTip(const std::string&, double, bool) {}
    virtual void onDelTip(const std::string&) {}
    virtual void onGetTip(const std::string&) {}
    // current name, new name
    virtual void onSetTip(const std::string&, const std::string&) {}
    virtual void onActivateTip(const std::string&) {}
    // name, calibrated, tip position x, y, z
    virtual void onTipCalibration(const std::string&, bool, double, double, double) {}
};

// The user side's requests interface holding the events handler.
class UtoTipDBDoor : public UtoTipDBCB {
public:
    void setCallback(boost::shared_ptr<TipDBToUCB> callback) { _pCallback = std::move(callback); }
    boost::shared_ptr<TipDBToUCB> getCB() const { return _pCallback; }
    void removeCB() { _pCallback.reset(); }

protected:
    boost::shared_ptr<TipDBToUCB> _pCallback;
};

}  // namespace oisa
