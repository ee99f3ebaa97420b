#pragma once

class OmbrelDetection;
class ImageSample;
namespace grabMaster {
class GrabParams;
}

// Image work of a module as one state machine: pairs are fed until enough is
// acquired, then the computation runs once. A refused call raises and leaves
// the state unchanged. Destroyed through a pointer of its own type.
class SensorProcessor {
public:
    enum ProcessResult {
        Initialized = 0,
        AgainSuccess = 1,
        AgainFailed = 2,
        Cancelled = 3,
        Acquired = 4,
        Computed = 5,
        ComputeFailed = 6,
    };

    explicit SensorProcessor(OmbrelDetection& detector);
    SensorProcessor(const SensorProcessor& other) = default;

    virtual void init() { _state = Initialized; }

    ProcessResult process(grabMaster::GrabParams& params, const ImageSample& cam0,
                          const ImageSample& cam1);
    ProcessResult process();
    ProcessResult state() const { return _state; }
    void backToAcq() { _state = AgainSuccess; }
    const OmbrelDetection& getDetector() const { return _detector; }

protected:
    ~SensorProcessor() = default;

    virtual bool detect(grabMaster::GrabParams& params, const ImageSample& cam0,
                        const ImageSample& cam1) = 0;
    virtual bool mustCancel() = 0;
    virtual bool canCompute() = 0;
    virtual bool compute() = 0;

    OmbrelDetection& _detector;
    ProcessResult _state = Initialized;
};
