#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "library/processing/math/Vector.h"
#include "platform/pixops/Point.h"
#include "support/eyebits/CamIdx.h"
#include "targets/detection/Target.h"

namespace ocip {

// One bright spot of one camera image (pixels of that image): its rough
// detection and every later position of its centre with the step that made
// it, the position the triangulation uses (3D stamp), its validity and the
// confirmed partner in the other camera. Shared by pointer only: copying
// raises.
class Blob2D {
public:
    using HistoryEntry = std::pair<std::string, Ipp::Point<double>>;

    explicit Blob2D(std::string id);
    Blob2D(const Blob2D& other);
    Blob2D& operator=(const Blob2D& other);

    // First history entry "BinLabel"; sizes are the rough extents (pixels).
    void setRoughData(double x, double y, double sx, double sy, double glMax);
    void setCenter(double fcX, double fcY, std::string sLabel);
    void setFineEstim(double x, double y, double sigmaX, double sigmaY);
    bool isFineEvaluationDone() const;
    Ipp::Point<double> getFineEvaluationCenter() const;
    Ipp::Point<double> getFineEvaluationSigma() const;

    Ipp::Point<double> getInitialCenter() const;
    double getMaxGreyLevel() const;
    Ipp::Point<double> getSize() const;
    Vector getAsVector() const;
    tgt::ROI getROI() const;

    void stampFor3D();
    std::uint32_t get3DStampedIdx() const;
    Ipp::Point<double> get3DStamped() const;
    Vector get3DStampedV() const;

    std::vector<HistoryEntry> getHistory() const;
    const std::string& getId() const { return _sId; }

    bool isValid() const { return _bValid; }
    void setValid();
    void setNotValid(std::string sCause);
    const std::string& getCause() const;

    void confirmPairing(std::string sId);
    bool isPairedConfirmed() const;
    const std::string& getPairedId() const;

private:
    void checkNotEmpty() const;

    double _fCenterX = 0.0;
    double _fCenterY = 0.0;
    double _fMaxGreyLevel = 0.0;
    double _fRoughWidth = 0.0;
    double _fRoughHeight = 0.0;
    double _fFineSigmaX = 0.0;
    double _fFineSigmaY = 0.0;
    std::string _sId;
    std::string _sPairedId;
    bool _bValid = false;
    std::string _sCause = "Not Initialized";
    std::vector<HistoryEntry> _history;
    std::uint32_t _n3DStamp = 0;
    std::uint32_t _nFineIdx = 0xFFFFFFFFu;
};

}  // namespace ocip
