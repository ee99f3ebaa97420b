/*
 * Keeps the states of a target as a list of shared Target3D objects and forwards calls to the last
 * one, so callers can use the history like a single target. The constructor supplies the first
 * state and newTarget adds a copy at the end; from then on reads and writes go to that copy.
 * Earlier states remain reachable through getHistory.
 */
#pragma once

#include <bitset>
#include <boost/shared_ptr.hpp>
#include <string>
#include <vector>

#include "targets/triangulation/Target3D.h"

namespace ocip {

// The successive states of one target, oldest first; never empty. Every
// operation of a target applies to the latest state.
class Target3DHistory {
public:
    Target3DHistory();
    ~Target3DHistory();

    // Appends a copy of the current state, which becomes the current state.
    void newTarget();
    // Refers to the live list: a later newTarget shows up in it and may invalidate iterators,
    // though the states themselves do not move.
    const std::vector<boost::shared_ptr<Target3D>>& getHistory() { return _history; }

    void setBlob(CamIdx camId, boost::shared_ptr<Blob2D> pBlob, unsigned nHistoryIdx)
    {
        cur().setBlob(camId, std::move(pBlob), nHistoryIdx);
    }
    boost::shared_ptr<Blob2D> getBlob(CamIdx camId) const { return cur().getBlob(camId); }
    void setBlobHistoryIdx(CamIdx camId, unsigned n) { cur().setBlobHistoryIdx(camId, n); }
    std::uint32_t getBlobHistoryIdx(CamIdx camId) const { return cur().getBlobHistoryIdx(camId); }
    void setPairingError(CamIdx src, CamIdx rel, double e) { cur().setPairingError(src, rel, e); }
    double getPairingError(CamIdx src, CamIdx rel) const { return cur().getPairingError(src, rel); }
    bool isErrorDefined(CamIdx src, CamIdx rel) const { return cur().isErrorDefined(src, rel); }
    void set2DImgCoord(CamIdx camId, Ipp::Point<double> p) { cur().set2DImgCoord(camId, p); }
    Ipp::Point<double> get2DImgCoord(CamIdx camId) { return cur().get2DImgCoord(camId); }

    void setError(double fError) { cur().setError(fError); }
    double getError() const { return cur().getError(); }
    void setValid() { cur().setValid(); }
    void setNotValid(std::string sCause) { cur().setNotValid(std::move(sCause)); }
    void addWarn(std::string sCause) { cur().addWarn(std::move(sCause)); }
    const std::string& getWarn() const { return cur().getWarn(); }
    bool isValid() const { return cur().isValid(); }
    const std::string& getCause() const { return cur().getCause(); }

    double x() const { return cur().x(); }
    double y() const { return cur().y(); }
    double z() const { return cur().z(); }
    // Chosen on a non-const history, these give write access to the current state. A reference
    // taken before newTarget still points into the previous state afterwards.
    double& x() { return cur().x(); }
    double& y() { return cur().y(); }
    double& z() { return cur().z(); }
    Vector getAsVector() const { return cur().getAsVector(); }

    void setStatus(TargetStatusItem it, bool bOn) { cur().setStatus(it, bOn); }
    std::bitset<6> getTargetStatus() const { return cur().getTargetStatus(); }
    void associate(bool bAssociated, std::string sAss)
    {
        cur().associate(bAssociated, std::move(sAss));
    }
    bool isAssociated() const { return cur().isAssociated(); }
    std::string isAssociatedTo() const { return cur().isAssociatedTo(); }

private:
    // Can return a mutable state from a const method because const covers the pointers in the
    // vector, not the objects they point to. back() needs at least one element, which the
    // constructor provides.
    Target3D& cur() const { return *_history.back(); }

    // A copied history holds the same state objects; only states appended later are its own.
    std::vector<boost::shared_ptr<Target3D>> _history;
};

}  // namespace ocip
