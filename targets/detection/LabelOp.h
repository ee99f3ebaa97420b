#pragma once

// Internal to SpotKit: the labelling operator of the binary-label detector
// and the target localizer. Included by their units only.

class ISeqLabelImg;

namespace tgt::detail {

// A new operator with the detectors' defaults: intensity threshold 30,
// unsigned-short labels.
ISeqLabelImg* newLabelOp();
// *op; a detector whose operator a copy took raises "Detector operators were
// moved to a copy" from file.
ISeqLabelImg& labelOp(ISeqLabelImg* op, const char* file);
// Offset 0 and the size of the input image, when it has one.
void resetLabelROI(ISeqLabelImg& op);
void setLabelThreshold(ISeqLabelImg& op, double threshold);

}  // namespace tgt::detail
