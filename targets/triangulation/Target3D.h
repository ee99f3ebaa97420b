#pragma once

#include <bitset>
#include <boost/shared_ptr.hpp>
#include <cstdint>
#include <string>
#include <vector>

#include "library/processing/math/Vector.h"
#include "platform/pixops/Point.h"
#include "targets/triangulation/Blob2D.h"

namespace ocip {

// What pairs two blobs: the blob of each camera, the pairing errors
// [source][relative] (distance in pixels of the source blob from the
// relative blob's epipolar line; 0.0 means not defined), the undistorted
// image position of each camera used by the triangulation and a mark in each
// blob's history.
class Blob3D {
public:
    Blob3D();
    Blob3D(const Blob3D& other) = default;
    Blob3D& operator=(const Blob3D& other) = default;

    void setBlob(CamIdx camId, boost::shared_ptr<Blob2D> pBlob, unsigned nHistoryIdx);
    boost::shared_ptr<Blob2D> getBlob(CamIdx camId) const;
    void setBlobHistoryIdx(CamIdx camId, unsigned nHistoryIdx);
    std::uint32_t getBlobHistoryIdx(CamIdx camId) const;
    void setPairingError(CamIdx camIdSrc, CamIdx camIdRelative, double fError);
    double getPairingError(CamIdx camIdSrc, CamIdx camIdRelative) const;
    bool isErrorDefined(CamIdx camIdSrc, CamIdx camIdRelative) const;
    void set2DImgCoord(CamIdx camId, Ipp::Point<double> p);
    Ipp::Point<double> get2DImgCoord(CamIdx camId);

private:
    void checkPair(CamIdx camIdSrc, CamIdx camIdRelative) const;

    std::vector<boost::shared_ptr<Blob2D>> _blobs;
    double _pairingErrors[2][2] = {{0.0, 0.0}, {0.0, 0.0}};
    Ipp::Point<double> _imgCoord[2];
    std::uint32_t _blobHistoryIdx[2] = {0, 0};
};

// A plain 3D point.
class Dot3D {
public:
    Dot3D() = default;
    Dot3D(double x, double y, double z) : _x(x), _y(y), _z(z) {}
    // Three values, else "v.size() == 3".
    explicit Dot3D(Vector v);
    Dot3D(const Dot3D& other) = default;
    Dot3D& operator=(const Dot3D& other) = default;

    double x() const { return _x; }
    double y() const { return _y; }
    double z() const { return _z; }
    double& x() { return _x; }
    double& y() { return _y; }
    double& z() { return _z; }
    Vector getAsVector() const;

private:
    double _x = 0.0;
    double _y = 0.0;
    double _z = 0.0;
};

// A 3D point with an error value, a validity with its cause and warnings
// (each added warning is appended after a ";").
class Spot3D : public Dot3D {
public:
    Spot3D();
    explicit Spot3D(Vector v);
    Spot3D(const Spot3D& other) = default;
    Spot3D& operator=(const Spot3D& other) = default;
    virtual ~Spot3D();

    void setError(double fError);
    double getError() const { return _fError; }
    void setValid();
    void setNotValid(std::string sCause);
    void addWarn(std::string sCause);
    const std::string& getWarn() const { return _sWarn; }
    bool isValid() const { return _bValid; }
    const std::string& getCause() const;

private:
    double _fError = 0.0;
    bool _bValid = false;
    std::string _sCause;
    std::string _sWarn;
};

enum TargetStatusItem {
    FineValid = 0,
    Triangulated = 1,
    Rejected3DFilter = 2,
    Rejected3DQualityFilter = 3,
    Reserved4 = 4,
    Reserved5 = 5,
    NbTargetStatusItem = 6
};

// One stereo target: its pairing, its 3D point, six status items and the
// association with a rigid body.
class Target3D : public Blob3D, public Spot3D {
public:
    Target3D();
    Target3D(const Target3D& other) = default;
    Target3D& operator=(const Target3D& other) = default;
    ~Target3D() override;

    void setStatus(TargetStatusItem it, bool bOn);
    std::bitset<6> getTargetStatus() const;
    void associate(bool bAssociated, std::string sAss);
    bool isAssociated() const;
    std::string isAssociatedTo() const;

private:
    std::bitset<6> _status;
    bool _bIsAssociated = false;
    std::string _sAssociation;
};

}  // namespace ocip
