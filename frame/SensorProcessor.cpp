/*
 * Drives acquisition then computation: the overload with images feeds pairs to detect until
 * canCompute holds, and the one without arguments runs compute once per Acquired, since it leaves
 * that state on success and on failure.
 */
#include "frame/SensorProcessor.h"

#include "frame/BackboneLogger.h"

SensorProcessor::SensorProcessor(OmbrelDetection& detector) : _detector(detector) {}

SensorProcessor::ProcessResult SensorProcessor::process(grabMaster::GrabParams& params,
                                                        const ImageSample& cam0,
                                                        const ImageSample& cam1)
{
    if (canCompute() ||
        !(_state == Initialized || _state == AgainSuccess || _state == AgainFailed))
        BACKBONE_THROW("SensorProcessor",
                       "!canCompute() && (_state == Initialized ||_state == AgainSuccess ||"
                       "_state == AgainFailed)");
    ProcessResult next;
    // A successful detect that completes the acquisition gives Acquired even when mustCancel would
    // hold; after a failed detect, canCompute is not asked.
    if (detect(params, cam0, cam1))
        next = canCompute() ? Acquired : (mustCancel() ? Cancelled : AgainSuccess);
    else
        next = mustCancel() ? Cancelled : AgainFailed;
    _state = next;
    return _state;
}

SensorProcessor::ProcessResult SensorProcessor::process()
{
    if (!canCompute() || _state != Acquired)
        BACKBONE_THROW("SensorProcessor", "canCompute() && _state == Acquired");
    _state = compute() ? Computed : ComputeFailed;
    return _state;
}
