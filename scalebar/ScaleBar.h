#pragma once

#include <boost/date_time/gregorian/greg_date.hpp>
#include <map>
#include <memory>
#include <set>
#include <string>

namespace sbc {

// Definition of one scale bar: its identifier, the names of its targets, the
// certified distances between pairs of targets (the length unit of the
// measurements), the cross ratios of quadruples of collinear targets, the
// size of its targets and its calibration certificate. Keys are sets of
// names, so the order in which a key's names are given does not matter. A
// plain value; copies carry everything, the certificate included.
class ScaleBar {
public:
    using PtIdColl = std::set<std::string>;
    using Key = std::set<std::string>;
    using RefDistColl = std::map<Key, double>;
    using CrossRatioColl = std::map<Key, double>;

    ScaleBar();
    ScaleBar(const ScaleBar& other);
    ScaleBar& operator=(const ScaleBar& other);
    ~ScaleBar();

    const std::string& getId() const { return *_id; }
    const PtIdColl& getPtIdColl() const { return *_ptIds; }
    const RefDistColl& getRefDistColl() const { return *_refDists; }
    const CrossRatioColl& getCrossRatioColl() const { return *_crossRatios; }

    // Empties the collections and sets the identifier and the target names;
    // a name may hold no space.
    void initScaleBar(const std::string& id, const PtIdColl& ptIds);
    // Both names must be distinct target names; the distance > 0.
    void addRefDist(const std::string& pt0, const std::string& pt1, double dist);
    // Four distinct target names.
    void addCrossRatio(const std::string& pt0, const std::string& pt1, const std::string& pt2,
                       const std::string& pt3, double crossRatio);
    double getRefDist(const std::string& pt0, const std::string& pt1) const;
    double getCrossRatio(const std::string& pt0, const std::string& pt1, const std::string& pt2,
                         const std::string& pt3) const;

    // Target size, > 0; not set until then.
    void setTargetsSize(double size);
    bool isTargetSizeInit() const { return _targetsSize > 0.0; }
    double getTargetsSize() const;

    // The scale-bar file. save replaces the file whole or leaves the old one.
    void save(const std::string& fileName) const;
    void restore(const std::string& fileName);
    // The information file is written elsewhere: saveInfo writes nothing.
    void saveInfo(const std::string& fileName) const;
    // Reads the certificate from the information file (Latin-1; texts are
    // kept in UTF-8).
    void restoreInfo(const std::string& fileName);

    void setCalibrationDate(const boost::gregorian::date& date, const std::string& organisation);
    void getCalibrationDate(boost::gregorian::date& date, std::string& organisation);
    void setNextCalibrationDate(const boost::gregorian::date& date);
    void getNextCalibrationDate(boost::gregorian::date& date);
    void setCreationDate(const boost::gregorian::date& date, const std::string& creator);
    void getCreationDate(boost::gregorian::date& date, std::string& creator);
    void setVerificationDate(const boost::gregorian::date& date, const std::string& verifier);
    void getVerificationDate(boost::gregorian::date& date, std::string& verifier);

private:
    void checkPoints(const Key& key) const;

    std::unique_ptr<std::string> _id;
    std::unique_ptr<PtIdColl> _ptIds;
    std::unique_ptr<RefDistColl> _refDists;
    std::unique_ptr<CrossRatioColl> _crossRatios;
    double _targetsSize = -1.0;
    boost::gregorian::date _calibrationDate;
    boost::gregorian::date _nextCalibrationDate;
    boost::gregorian::date _creationDate;
    boost::gregorian::date _verificationDate;
    std::string _calibrationOrganisation;
    std::string _creator;
    std::string _verifier;
};

}  // namespace sbc
