#pragma once

#include <boost/date_time/posix_time/ptime.hpp>
#include <list>
#include <map>
#include <memory>
#include <string>

namespace boost {
namespace serialization {
class access;
}
}  // namespace boost

// One calibration of a stylus tip on one probe frontage: the tip's position
// and direction in the frame of the frontage's rigid body (mm), and the local
// date and time it was made (whole seconds). Replaced as a whole, never
// changed in place.
class ProbeTipCalib {
public:
    // Not-a-date-time; the numbers are zeros. Only a target of loading or
    // assignment.
    ProbeTipCalib();
    // Position from coord[0..2], direction from direction[0..2], dated now.
    ProbeTipCalib(const double* coord, const double* direction);
    ProbeTipCalib(const ProbeTipCalib& other) = default;
    ProbeTipCalib& operator=(const ProbeTipCalib& other) = default;

    void coord(double& x, double& y, double& z) const;
    void dir(double& i, double& j, double& k) const;
    boost::posix_time::ptime calibDate() const { return _date; }

private:
    friend class boost::serialization::access;
    // Instantiated for the boost text, XML and binary archives.
    template <class Archive>
    void serialize(Archive& ar, unsigned int version);
    template <class Archive>
    void save(Archive& ar, unsigned int version) const;
    template <class Archive>
    void load(Archive& ar, unsigned int version);

    double _coord[3] = {0.0, 0.0, 0.0};
    double _direction[3] = {0.0, 0.0, 0.0};
    boost::posix_time::ptime _date;
};

// A stylus tip: name, diameter (mm), bent flag and one calibration per probe
// frontage, the frontage named by its rigid body's id (compared byte-wise,
// letter case included). The calibrations hold only for the diameter and bent
// flag they were made with: changing either removes them all.
class ProbeTip {
public:
    // Empty name, diameter 0, straight; only a target of loading or assignment.
    ProbeTip();
    ProbeTip(const std::string& name, double diameter, bool bended);
    ProbeTip(const ProbeTip& other) = default;
    ProbeTip& operator=(const ProbeTip& other) = default;

    std::string getName() const { return _sName; }
    double getDiameter() const { return _fDiameter; }
    bool getBended() const { return _bBended; }

    void changeName(const std::string& name) { _sName = name; }
    // Both remove every calibration, also when the value does not change.
    void changeDiameter(double diameter);
    void changeBended(bool bended);

    bool isCalibrated(const std::string& frontId) const;
    // Replaces the frontage's calibration.
    void setCalib(const std::string& frontId, const ProbeTipCalib& calib);
    // Nothing happens when the frontage has none.
    void setNotCalib(const std::string& frontId);
    // Raises "Probe not calibrated" when the frontage has none.
    ProbeTipCalib getCalib(const std::string& frontId) const;

private:
    friend class boost::serialization::access;
    // Instantiated for the boost text, XML and binary archives.
    template <class Archive>
    void serialize(Archive& ar, unsigned int version);
    template <class Archive>
    void save(Archive& ar, unsigned int version) const;
    template <class Archive>
    void load(Archive& ar, unsigned int version);

    std::string _sName;
    double _fDiameter = 0.0;
    bool _bBended = false;
    std::map<std::string, ProbeTipCalib> _calibs;  // by frontage id
};

// The stylus tips the server knows, under ids 0 to 65534, and their file (the
// tip database, saved with a backup beside it). Copies share the tip records
// with the source; adding or removing tips is not shared. Raises Error (code
// 40000) named after "TipDB" on "Conductor.Backbone".
class TipDB {
public:
    static constexpr unsigned short _empty = 0xFFFF;  // names no tip

    static const char* const s_dataBaseIsFull;   // "Tip DB is full! You should delete some tips."
    static const char* const s_keyDoesNotExist;  // "Tip Key does not exist"
    static const char* const s_badArchiveFilePath;  // "Incorrect file path"

    TipDB();
    TipDB(const TipDB& other) = default;
    TipDB& operator=(const TipDB& other) = default;

    int getNbTips() const { return static_cast<int>(_tips.size()); }

    // A new tip without calibration under the smallest free id; names are
    // not compared. Raises s_dataBaseIsFull when every id is taken.
    unsigned short insertTip(const std::string& name, double diameter, bool bended);
    bool isIdValid(const unsigned short& id) const;
    // Id of the first tip (lowest id) whose name equals `name` ignoring
    // letter case (the letters of code page 1252), else _empty.
    unsigned short isNameDefined(const std::string& name) const;

    // Every operation below raises s_keyDoesNotExist for an unknown id.
    void delTip(const unsigned short& id);
    void getTipData(const unsigned short& id, std::string& name, double& diameter,
                    bool& bended) const;
    void setName(const unsigned short& id, const std::string& name);
    // Both remove every calibration of the tip.
    void setDiameter(const unsigned short& id, double diameter);
    void setBended(const unsigned short& id, bool bended);
    bool isTipBended(const unsigned short& id) const;
    bool isTipCalibrated(const unsigned short& id, const std::string& frontId) const;
    void setTipCalib(const unsigned short& id, const std::string& frontId,
                     const ProbeTipCalib& calib);
    void setTipNotCalib(const unsigned short& id, const std::string& frontId);
    // Raises "Probe not calibrated" when the frontage has none.
    ProbeTipCalib tipCalibData(const unsigned short& id, const std::string& frontId) const;

    // In ascending id order; the lists are emptied first.
    void getListNames(std::list<std::string>& names) const;
    void getListTipIds(std::list<unsigned short>& ids) const;
    void clear() { _tips.clear(); }

    // Copies the file to `path` + ".sav", then writes the whole database to
    // `path`. False (logged) when either fails; the file at `path` then holds
    // what it held before.
    bool save(const std::string& path);
    // Adds the tips of the file whose ids are free here (tips in memory
    // stay). A missing file: false, nothing changed. A damaged file: false,
    // logged, the database emptied. Raises s_badArchiveFilePath for a path
    // that is not a valid file name.
    bool restore(const std::string& path);

private:
    const std::shared_ptr<ProbeTip>& tip(const unsigned short& id) const;

    std::map<unsigned short, std::shared_ptr<ProbeTip>> _tips;
};
