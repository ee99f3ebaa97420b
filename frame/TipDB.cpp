/*
 * Keeps the stylus tips in a map ordered by id, each tip holding its calibrations by frontage.
 * Operations on a given tip go through tip(), which raises for an unknown id, and then act on the
 * shared ProbeTip record, so an edit is also seen by copies of the database holding that record.
 * Changing a tip's diameter or bent flag drops its calibrations, so it must be calibrated again
 * before getCalib can succeed.
 */
#include "frame/TipDB.h"

#include <ctime>

#include "frame/BackboneLogger.h"
#include "frame/LocalTime.h"
#include "platform/win/CodePage.h"

#define TIPDB_THROW(message) BACKBONE_THROW("TipDB", message)

// ---- ProbeTipCalib ----

ProbeTipCalib::ProbeTipCalib() : _date(boost::posix_time::not_a_date_time) {}

ProbeTipCalib::ProbeTipCalib(const double* coord, const double* direction)
{
    // Both pointers must lead to three doubles; the values are copied, so the caller's arrays need
    // not outlive the call.
    for (int k = 0; k < 3; ++k) {
        _coord[k] = coord[k];
        _direction[k] = direction[k];
    }
    _date = localDateTime(std::time(nullptr));
}

void ProbeTipCalib::coord(double& x, double& y, double& z) const
{
    x = _coord[0];
    y = _coord[1];
    z = _coord[2];
}

void ProbeTipCalib::dir(double& i, double& j, double& k) const
{
    i = _direction[0];
    j = _direction[1];
    k = _direction[2];
}

// ---- ProbeTip ----

ProbeTip::ProbeTip() = default;

ProbeTip::ProbeTip(const std::string& name, double diameter, bool bended)
    : _sName(name), _fDiameter(diameter), _bBended(bended)
{
}

void ProbeTip::changeDiameter(double diameter)
{
    _fDiameter = diameter;
    _calibs.clear();
}

void ProbeTip::changeBended(bool bended)
{
    _bBended = bended;
    _calibs.clear();
}

bool ProbeTip::isCalibrated(const std::string& frontId) const
{
    return _calibs.find(frontId) != _calibs.end();
}

void ProbeTip::setCalib(const std::string& frontId, const ProbeTipCalib& calib)
{
    // emplace leaves an existing entry alone, so without this erase a new calibration of the same
    // frontage would be silently dropped.
    _calibs.erase(frontId);
    _calibs.emplace(frontId, calib);
}

void ProbeTip::setNotCalib(const std::string& frontId)
{
    _calibs.erase(frontId);
}

ProbeTipCalib ProbeTip::getCalib(const std::string& frontId) const
{
    const auto found = _calibs.find(frontId);
    if (found == _calibs.end()) TIPDB_THROW("Probe not calibrated");
    // Returned by value: a later setCalib or a diameter change does not affect what the caller
    // holds.
    return found->second;
}

// ---- TipDB ----

const char* const TipDB::s_dataBaseIsFull = "Tip DB is full! You should delete some tips.";
const char* const TipDB::s_keyDoesNotExist = "Tip Key does not exist";
const char* const TipDB::s_badArchiveFilePath = "Incorrect file path";

TipDB::TipDB() = default;

// The reference is to the map's own slot and ends with the tip's removal. The record is not const,
// which lets the setters change it through this const lookup.
const std::shared_ptr<ProbeTip>& TipDB::tip(const unsigned short& id) const
{
    const auto found = _tips.find(id);
    if (found == _tips.end()) TIPDB_THROW(s_keyDoesNotExist);
    return found->second;
}

unsigned short TipDB::insertTip(const std::string& name, double diameter, bool bended)
{
    // Ids 0 to n - 1 all taken when the last of n ids is n - 1: the next one
    // is n. Otherwise the first gap.
    unsigned int id = 0;
    // Keys are distinct and ascending, so ids 0, 1, 2 have last key 2 = 3 - 1 and give 3 without a
    // scan. Ids 0, 2 fail the test and the loop stops at 2 with id 1. An empty map gives 0.
    if (!_tips.empty() && _tips.rbegin()->first == _tips.size() - 1) {
        id = static_cast<unsigned int>(_tips.size());
    } else {
        for (const auto& entry : _tips) {
            if (entry.first != id) break;
            ++id;
        }
    }
    // id is wider than the key so that this test comes before narrowing: with 65535 tips it is
    // 65535, which is _empty and must not be given out.
    if (id >= _empty) TIPDB_THROW(s_dataBaseIsFull);
    const auto key = static_cast<unsigned short>(id);
    _tips.emplace(key, std::make_shared<ProbeTip>(name, diameter, bended));
    return key;
}

void TipDB::delTip(const unsigned short& id)
{
    // Called only for its raise, as erasing an unknown key would pass unnoticed.
    tip(id);
    _tips.erase(id);
}

bool TipDB::isIdValid(const unsigned short& id) const
{
    return id != _empty && _tips.find(id) != _tips.end();
}

unsigned short TipDB::isNameDefined(const std::string& name) const
{
    const std::string wanted = win::upperCase(name);
    // Ascending order makes the lowest id win: with "Ball" under 1 and "BALL" under 4, "ball"
    // gives 1.
    for (const auto& entry : _tips)
        if (win::upperCase(entry.second->getName()) == wanted) return entry.first;
    return _empty;
}

void TipDB::getTipData(const unsigned short& id, std::string& name, double& diameter,
                       bool& bended) const
{
    // The lookup comes first, so an unknown id raises before any output is changed.
    const ProbeTip& t = *tip(id);
    name = t.getName();
    diameter = t.getDiameter();
    bended = t.getBended();
}

void TipDB::setName(const unsigned short& id, const std::string& name)
{
    tip(id)->changeName(name);
}

void TipDB::setDiameter(const unsigned short& id, double diameter)
{
    tip(id)->changeDiameter(diameter);
}

void TipDB::setBended(const unsigned short& id, bool bended)
{
    tip(id)->changeBended(bended);
}

bool TipDB::isTipBended(const unsigned short& id) const
{
    return tip(id)->getBended();
}

bool TipDB::isTipCalibrated(const unsigned short& id, const std::string& frontId) const
{
    return tip(id)->isCalibrated(frontId);
}

void TipDB::setTipCalib(const unsigned short& id, const std::string& frontId,
                        const ProbeTipCalib& calib)
{
    tip(id)->setCalib(frontId, calib);
}

void TipDB::setTipNotCalib(const unsigned short& id, const std::string& frontId)
{
    tip(id)->setNotCalib(frontId);
}

ProbeTipCalib TipDB::tipCalibData(const unsigned short& id, const std::string& frontId) const
{
    return tip(id)->getCalib(frontId);
}

void TipDB::getListNames(std::list<std::string>& names) const
{
    names.clear();
    // Same order as getListTipIds: with no change to the database in between, the n-th name
    // belongs to the n-th id.
    for (const auto& entry : _tips) names.push_back(entry.second->getName());
}

void TipDB::getListTipIds(std::list<unsigned short>& ids) const
{
    ids.clear();
    for (const auto& entry : _tips) ids.push_back(entry.first);
}
