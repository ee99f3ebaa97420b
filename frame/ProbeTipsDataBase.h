#pragma once

#include <list>
#include <map>
#include <memory>
#include <string>

// Stylus tips in a plain text file: tips by text id with their diameters (mm),
// and per probe logical address the calibration of every tip on that probe.
// Every probe holds one record for every tip and for no other; a new record
// is all zeros and not calibrated.
//
// Copying moves the collections: the source is left without them and may
// then only be destroyed (any other operation raises "ProbeTipsDataBase has
// no collections"). Raises Error (code 40000) named after
// "ProbeTipsDataBase" on "Conductor.Backbone".
class ProbeTipsDataBase {
public:
    struct StProbeTip {
        double x, y, z;  // centre of the tip
        double i, j, k;  // direction of the tip
        bool calibrated;
    };

    ProbeTipsDataBase();
    ProbeTipsDataBase(ProbeTipsDataBase& other);
    ProbeTipsDataBase& operator=(ProbeTipsDataBase& other);
    ~ProbeTipsDataBase();

    int getNbTips() const;
    int getNbProbes() const;

    // "tip already exists in database". An id the file cannot hold back (more
    // than 503 characters, a line break or NUL, or nothing but blanks) raises
    // "invalid tip id".
    void insertTip(const std::string& tipId, double diameter);
    // "tip does not exists in database".
    void delTip(const std::string& tipId);
    // Resets the tip's record in every probe; "invalid tip id".
    void setTipDiameter(const std::string& tipId, double diameter);
    double getTipDiameter(const std::string& tipId) const;
    bool isTipValid(const std::string& tipId) const;
    bool isProbeValid(unsigned char address) const;
    // "probe already exists in database".
    void insertProbe(unsigned char address);
    void getListTips(std::list<std::string>& tipIds) const;
    void getListProbes(std::list<unsigned char>& addresses) const;

    // The operations below raise "invalid probe logical address" for an
    // unknown probe and "invalid tip id" for an unknown tip.
    StProbeTip& getProbeTip(unsigned char address, const std::string& tipId);
    const StProbeTip& getProbeTip(unsigned char address, const std::string& tipId) const;
    void setTipCenterCoords(unsigned char address, const std::string& tipId, double x, double y,
                            double z);
    void setTipDir(unsigned char address, const std::string& tipId, double i, double j, double k);
    void setTipCalibrated(unsigned char address, const std::string& tipId, bool calibrated);
    // From the numbers alone: false when the centre or the direction is all
    // zeros; the calibrated flag is not read.
    bool isTipCalibrated(unsigned char address, const std::string& tipId) const;
    // Both return the calibrated flag.
    bool getCenterTipCoords(unsigned char address, const std::string& tipId, double& x, double& y,
                            double& z) const;
    bool getTipDir(unsigned char address, const std::string& tipId, double& i, double& j,
                   double& k) const;

    void clear();
    // Writes the file whole or not at all; failures are not reported.
    void save(const std::string& path) const;
    // Empties both collections, then reads the file. A missing or damaged
    // file: false, both collections empty. A probe record naming a tip that
    // the file's tips do not hold raises "invalid tip id", with what was read
    // so far.
    bool restore(const std::string& path);

private:
    using Tips = std::map<std::string, double>;
    using ProbeRecords = std::map<std::string, StProbeTip>;
    using Probes = std::map<unsigned char, ProbeRecords>;

    Tips& tips() const;
    Probes& probes() const;
    bool readFile(const std::string& path);

    std::unique_ptr<Tips> _tips;
    std::unique_ptr<Probes> _probes;
};
