/*
 * Connects the DetectionSteps interface to the real detection engine. engineSteps wraps an engine
 * in an EngineSteps object, whose methods pass their arguments on and return the engine's answer
 * without any logic or state of their own. Callers that hold the interface can therefore be given
 * another implementation.
 */
#include "server/conductor/modules/DetectionSteps.h"

#include "detection/OmbrelDetection.h"

namespace {

// Kept in the unnamed namespace, so engineSteps is the one way to obtain it. A rule about
// detection belongs in the engine or in the processors, as anything added here would be absent
// from other implementations.
class EngineSteps : public DetectionSteps {
public:
    explicit EngineSteps(OmbrelDetection& engine) : _engine(engine) {}

    bool detect(grabMaster::GrabParams& params, const ImageSample& image0,
                const ImageSample& image1) override
    {
        return _engine.detect(params, image0, image1);
    }
    bool shouldShutterChange() const override { return _engine.shouldShutterChange(); }
    std::bitset<4> getRbDetection(std::string rbId, unsigned int& nbTargets,
                                  boost::array<double, 6>& pose,
                                  std::vector<std::bitset<7>>& targets) override
    {
        // Arguments received by value are moved on, which spares a second copy.
        return _engine.getRbDetection(std::move(rbId), nbTargets, pose, targets);
    }
    const DetectedTargets& getDetectedTargets() const override
    {
        // Hands out the reference the engine returned, without a copy, so what it refers to is
        // governed by the engine.
        return _engine.getDetectedTargets();
    }
    const RbDetectedTargets& getRbDetectedTargets() override
    {
        return _engine.getRbDetectedTargets();
    }
    std::bitset<7> getTgtDetection(std::string tgtId, boost::array<double, 3>& position,
                                   bool& shared) override
    {
        return _engine.getTgtDetection(std::move(tgtId), position, shared);
    }
    void getBlobs(Blobs& blobs0, Blobs& blobs1) override { _engine.getBlobs(blobs0, blobs1); }
    void setMaxTargetAngle(const unsigned short& degrees) override
    {
        _engine.setMaxTargetAngle(degrees);
    }
    void setSearchList(std::vector<boost::shared_ptr<Rb::Stiffset>> rigidBodies,
                       const std::vector<std::bitset<1>>& process) override
    {
        _engine.setSearchList(std::move(rigidBodies), process);
    }
    void setSearchList(TargetSearchList targets) override
    {
        _engine.setSearchList(std::move(targets));
    }
    void clearRbSearchList() override { _engine.clearRbSearchList(); }
    void clearTgtSearchList() override { _engine.clearTgtSearchList(); }
    void enableLogs(bool on) override { _engine.enableLogs(on); }
    void setImageLogPath(std::string folder) override
    {
        _engine.setImageLogPath(std::move(folder));
    }
    const CameraAdaptation& getCamAdapt(CamIdx camId) const override
    {
        return _engine.getCamAdapt(camId);
    }

private:
    // A reference, not an owner: the shared pointer from engineSteps keeps this wrapper alive but
    // not the engine.
    OmbrelDetection& _engine;
};

}  // namespace

std::shared_ptr<DetectionSteps> engineSteps(OmbrelDetection& engine)
{
    return std::make_shared<EngineSteps>(engine);
}
