/*
 * Serves client requests on probe tips: listing, adding, deleting, renaming, activating and
 * calibrating them. Clients speak of tips by name, while the handlers turn the name into a numeric
 * id and work with that. Changes are made in the probe's tip database in memory, then saved with
 * saveTipDB(), and a dated copy is put into the session folder. Activation and calibration
 * requests end in activate(), which settles the tip in use, updates the monitor and sends
 * onTipActivated, so a client learns the real state and not merely its own wish.
 */
#include "server/conductor/OAUtoTipDBCB.h"

#include <log4cplus/logger.h>
#include <log4cplus/loggingmacros.h>

#include <boost/shared_ptr.hpp>
#include <list>

#include "comm/doortalk/StatusToUCB.h"
#include "comm/doortalk/TipDBToUCB.h"
#include "frame/OmbrelMonitor.h"
#include "frame/RBProbe.h"
#include "frame/TipDB.h"
#include "library/processing/math/Vector.h"
#include "platform/mishap/Error.h"
#include "server/conductor/ConductorLog.h"
#include "server/conductor/OACtrl.h"
#include "server/conductor/OmbrelSurvey.h"

#undef CONDUCTOR_SOURCE
#define CONDUCTOR_SOURCE "OAUtoTipDBCB"

namespace {

// A stamped copy of the database file in the session.
void logDB(const RBProbe& probe)
{
    // The survey gives a name that is still free in the session, so earlier copies are kept.
    probe.logTipDB(OmbrelSurvey::getInstance().getTipDBFileName());
}

// A full database raises where the caller expects the empty id.
unsigned short insertTip(TipDB& db, const std::string& name, double diameter, bool bended)
{
    try {
        return db.insertTip(name, diameter, bended);
    } catch (const Error& e) {
        LOG4CPLUS_WARN(conductorLogger(), "tip " << name << " not added: " << e.what());
        return TipDB::_empty;
    }
}

bool isCurrentTip(const RBProbe& probe, unsigned short id)
{
    // The id is asked for only once a tip is known to be defined.
    return probe.isProbeTipDefined() && probe.getTipId() == id;
}

// Whether the active probe's data are loaded (its frontage and default tip
// direction are known).
bool knowsActiveProbe(const RBProbe& probe)
{
    try {
        // The value is dropped: the call is made for the exception it raises while the data are
        // missing.
        probe.getTipDefaultDir();
        return true;
    } catch (const Error&) {
        return false;
    }
}

// Neither the database file nor the clients' records bound a tip name: the
// service keeps names to 255 characters.
constexpr std::size_t kMaxTipNameLength = 255;

bool isNameTooLong(const std::string& name)
{
    // A size of 255 passes and 256 is refused. size() counts bytes, so in UTF-8 a name with
    // accented letters reaches the limit with fewer letters.
    if (name.size() <= kMaxTipNameLength) return false;
    LOG4CPLUS_WARN(conductorLogger(), "tip name of " << name.size()
                                                     << " characters refused (at most "
                                                     << kMaxTipNameLength << ")");
    return true;
}

}  // namespace

OAUtoTipDBCB::~OAUtoTipDBCB() = default;

// The local shared pointer ends with the call, so the reference relies on another owner keeping
// the probe alive. Fetch it anew in each handler instead of storing it.
RBProbe& OAUtoTipDBCB::probe() const
{
    const boost::shared_ptr<RBProbe> probe = _ctrl.getProbe();
    if (!probe) CONDUCTOR_THROW("no probe model");
    return *probe;
}

void OAUtoTipDBCB::sendList(bool withCalibration)
{
    RBProbe& p = probe();
    const boost::shared_ptr<TipDB> db = p.getTipDb();
    std::list<unsigned short> ids;
    db->getListTipIds(ids);
    std::list<ProbeTipProperties> tips;
    for (unsigned short id : ids) {
        ProbeTipProperties tip;
        tip.setId(id);
        db->getTipData(id, tip.name, tip.diameter, tip.bent);
        // Calibration is judged for the probe in use. Without one the state is sent as unknown,
        // which is not the same as not calibrated.
        if (!p.isProbeDefined())
            tip.calibration = ProbeTipProperties::CalibrationUnknown;
        else
            tip.calibration = p.isProbeTipCalibrated(id) ? ProbeTipProperties::Calibrated
                                                         : ProbeTipProperties::NotCalibrated;
        tips.push_back(tip);
    }
    // Both events carry the same records, calibration included; the flag only picks the event.
    if (withCalibration)
        _ctrl.tipDBComm()->onTipListCal(tips);
    else
        _ctrl.tipDBComm()->onTipList(tips);

    // The list is followed by the tip in use. Without one the event goes out with an empty name,
    // diameter 0 and not calibrated.
    std::string name;
    double diameter = 0.0;
    bool calibrated = false;
    if (p.isProbeTipDefined()) {
        bool bended = false;
        db->getTipData(p.getTipId(), name, diameter, bended);
        calibrated = p.isProbeTipCalibrated();
    }
    _ctrl.tipDBComm()->onTipActivated(name, diameter, calibrated, true);
}

void OAUtoTipDBCB::onListTips()
{
    sendList(false);
}

void OAUtoTipDBCB::onListTipsCal()
{
    sendList(true);
}

void OAUtoTipDBCB::onAddTip(const std::string& name, double diameter, bool bended)
{
    RBProbe& p = probe();
    TipDB& db = *p.getTipDb();
    bool success = true;
    if (!name.empty()) {
        // isNameDefined() returns an id, and a valid one means that the name is taken. Duplicates
        // and overlong names are refused before the database changes.
        if (isNameTooLong(name) || db.isIdValid(db.isNameDefined(name))) {
            success = false;
        } else {
            const unsigned short id = insertTip(db, name, diameter, bended);
            // A failed insert skips the save. When the insert worked but the save did not, the tip
            // is taken out again, so that memory holds no tip the file lacks.
            success = id != TipDB::_empty && p.saveTipDB();
            if (success)
                logDB(p);
            else if (id != TipDB::_empty)
                db.delTip(id);
        }
    }
    _ctrl.tipDBComm()->onTipAdded(name, success);
}

void OAUtoTipDBCB::onDelTip(const std::string& name)
{
    RBProbe& p = probe();
    TipDB& db = *p.getTipDb();
    const unsigned short id = db.isNameDefined(name);
    // The tip in use can be deleted only while the controller is idle; other tips can go at any
    // time.
    if (!db.isIdValid(id) || (isCurrentTip(p, id) && !_ctrl.isIdle())) {
        _ctrl.tipDBComm()->onTipDeleted(name, false);
        return;
    }
    if (p.isProbeTipActive(id)) {
        // Every probe that had it loses it; the active probe's own tip, when
        // another, stays.
        const bool current = isCurrentTip(p, id);
        // Whether this is the current tip has to be read before this call, because the probe no
        // longer has the tip afterwards.
        p.forgetTip(id);
        if (current) {
            useNoTip();
            _ctrl.statusComm()->onTipStatus(static_cast<StatusData::TipStatus>(0));
        }
    }
    db.delTip(id);
    const bool saved = p.saveTipDB();
    // The deleted tip's data are not kept here, so after a failed save the database is reloaded to
    // bring it back.
    if (!saved) p.reloadTipDB();
    logDB(p);
    _ctrl.tipDBComm()->onTipDeleted(name, saved);
}

void OAUtoTipDBCB::onGetTip(const std::string& name)
{
    RBProbe& p = probe();
    const boost::shared_ptr<TipDB> db = p.getTipDb();
    const unsigned short id = db->isNameDefined(name);
    double diameter = 0.0;
    bool calibrated = false;
    // The id is not tested first: whatever the two calls raise, for an unknown name or otherwise,
    // becomes the one onTipError reply.
    try {
        std::string stored;
        bool bended = false;
        db->getTipData(id, stored, diameter, bended);
        calibrated = p.isProbeTipCalibrated(id);
    } catch (...) {
        _ctrl.tipDBComm()->onTipError();
        return;
    }
    _ctrl.tipDBComm()->onTipInfo(name, diameter, calibrated);
}

void OAUtoTipDBCB::onSetTip(const std::string& name, const std::string& newName)
{
    RBProbe& p = probe();
    TipDB& db = *p.getTipDb();
    const unsigned short id = db.isNameDefined(name);
    if (!db.isIdValid(id) || (isCurrentTip(p, id) && !_ctrl.isIdle()) || isNameTooLong(newName)) {
        _ctrl.tipDBComm()->onTipModified(name, false);
        return;
    }
    // The name as stored: the request may differ in letter case.
    std::string stored;
    double diameter = 0.0;
    bool bended = false;
    db.getTipData(id, stored, diameter, bended);
    db.setName(id, newName);
    // If the save fails, the old name goes back in the spelling that was stored, not in that of
    // the request.
    const bool saved = p.saveTipDB();
    if (saved)
        logDB(p);
    else
        db.setName(id, stored);
    // The list goes out whether or not the save worked. It is followed by an activation event if
    // the tip is in use, and last by onTipModified with the name now in force.
    onListTips();
    // By id: after the rename another tip may carry the same name.
    if (isCurrentTip(p, id)) {
        std::string current;
        db.getTipData(id, current, diameter, bended);
        activate(id, current);
    }
    _ctrl.tipDBComm()->onTipModified(saved ? newName : name, saved);
}

void OAUtoTipDBCB::useNoTip()
{
    RBProbe& p = probe();
    p.setNoTip();
    _ctrl.activateTipDetection();
    // Asked again after setNoTip(), so the monitor shows status 0 only when the probe really
    // reports no tip.
    if (!p.isProbeTipDefined())
        OmbrelMonitor::getInstance().setTipStatus(static_cast<StatusData::TipStatus>(0));
}

void OAUtoTipDBCB::onActivateTip(const std::string& name)
{
    // An unknown name that is not empty gives an invalid id; activate() then leaves the tip as it
    // is and replies with the one in use.
    activate(probe().getTipDb()->isNameDefined(name), name);
}

void OAUtoTipDBCB::activate(unsigned short id, const std::string& name)
{
    RBProbe& p = probe();
    const boost::shared_ptr<TipDB> db = p.getTipDb();
    std::string current;
    double diameter = 0.0;
    bool calibrated = false;
    bool activated = false;
    // A valid id is set unless it is current already or activation is not allowed. An invalid id
    // means "no tip" only together with an empty name.
    if (db->isIdValid(id)) {
        if (!isCurrentTip(p, id) && _ctrl.isTipActivationAllowed()) p.setTipId(id);
    } else if (name.empty()) {
        useNoTip();
        activated = true;
    }
    if (p.isProbeTipDefined()) {
        const unsigned short tip = p.getTipId();
        // Compares the tip really in use with the one asked for. If tip 3 is in use and 5 was not
        // allowed, the client gets the name of tip 3 and activated = false. This also overrides
        // the true set above when a tip is still defined.
        activated = tip == id;
        bool bended = false;
        db->getTipData(tip, current, diameter, bended);
        calibrated = p.isProbeTipCalibrated();
        OmbrelMonitor& monitor = OmbrelMonitor::getInstance();
        // Set from the tip in use even if the request was not met, so the monitor agrees with the
        // reply.
        monitor.setTipStatus(static_cast<StatusData::TipStatus>(calibrated ? 2 : 1));
        monitor.setProbeDetected(static_cast<StatusData::ProbeDetectStatus>(calibrated ? 4 : 0));
        if (activated) _ctrl.activateTipDetection();
    }
    _ctrl.tipDBComm()->onTipActivated(current, diameter, calibrated, activated);
    _ctrl.notifyProbeDetectStatus(false);
}

bool OAUtoTipDBCB::storeCalibration(unsigned short id, bool calibrate, double x, double y, double z)
{
    RBProbe& p = probe();
    TipDB& db = *p.getTipDb();
    if (calibrate) {
        // Only the position comes from the client; the direction is the probe's default one. This
        // call raises while the probe's data are missing, so callers test knowsActiveProbe()
        // before they calibrate.
        const Vector d = p.getTipDefaultDir();
        const double position[3] = {x, y, z};
        const double direction[3] = {d[0], d[1], d[2]};
        db.setTipCalib(id, p.getFrontage(), ProbeTipCalib(position, direction));
    } else {
        db.setTipNotCalib(id, p.getFrontage());
    }
    if (!p.saveTipDB()) return false;
    logDB(p);
    // False can also mean that the calibration was stored but activation is not allowed now.
    return _ctrl.isTipActivationAllowed();
}

void OAUtoTipDBCB::onTipCalibration(const std::string& name, bool calibrate, double x, double y,
                                    double z)
{
    LOG4CPLUS_DEBUG(conductorLogger(), "onTipCalibration (" << name << " bCalib "
                                                            << (calibrate ? 1 : 0) << "C " << x
                                                            << " " << y << " " << z << ")");
    RBProbe& p = probe();
    TipDB& db = *p.getTipDb();
    // An empty name stands for all tips only when clearing. With calibrate set it falls through to
    // the end and leaves no tip active.
    if (name.empty() && !calibrate) {
        // The whole database, tip by tip; a tip without a name is only cleared.
        std::list<unsigned short> ids;
        db.getListTipIds(ids);
        for (unsigned short id : ids) {
            std::string tipName;
            double diameter = 0.0;
            bool bended = false;
            db.getTipData(id, tipName, diameter, bended);
            // Every tip is saved on its own: ten tips mean ten saves and, if they succeed, ten
            // copies in the session. The coordinates are not used when clearing.
            const bool result = storeCalibration(id, false, x, y, z);
            if (tipName.empty()) continue;
            if (result)
                activate(id, tipName);
            else
                activate(TipDB::_empty, std::string());
        }
        // Whatever the loop activated, the request ends without a tip and with one last reply.
        activate(TipDB::_empty, std::string());
        return;
    }

    // A calibration is stored for the probe's frontage: none before the
    // probe is known, and nothing is created for it.
    if (calibrate && !knowsActiveProbe(p)) {
        LOG4CPLUS_WARN(conductorLogger(), "onTipCalibration " << name << " refused: no probe");
        activate(TipDB::_empty, std::string());
        return;
    }
    unsigned short id = db.isNameDefined(name);
    if (!name.empty() && !db.isIdValid(id)) {
        if (isNameTooLong(name)) {
            activate(TipDB::_empty, std::string());
            return;
        }
        LOG4CPLUS_DEBUG(conductorLogger(), " Create " << name);
        const unsigned short created = insertTip(db, name, 0.0, false);
        // After a failed insert the id stays invalid, and the test below then ends the request
        // without a tip.
        if (created != TipDB::_empty) {
            p.saveTipDB();
            logDB(p);
            id = created;
        }
    }
    // The order of the tests keeps storeCalibration() from being called with an empty name or an
    // invalid id.
    const bool result =
        !name.empty() && db.isIdValid(id) && storeCalibration(id, calibrate, x, y, z);
    if (result)
        activate(id, name);
    else
        activate(TipDB::_empty, std::string());
}
