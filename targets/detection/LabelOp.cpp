/*
 * Builds the labelling operator and changes its settings, following each direct write to the
 * threshold with setAltered.
 */
#include "targets/detection/LabelOp.h"

#include "platform/pixops/ISeqLabelImg.h"
#include "targets/detection/SpotKitError.h"

namespace tgt::detail {

ISeqLabelImg* newLabelOp()
{
    auto* op = new ISeqLabelImg;
    op->intensityThreshold = 30.0;
    op->setAltered(1);
    op->setDataType(IDataType::UShort);
    return op;
}

ISeqLabelImg& labelOp(ISeqLabelImg* op, const char* file)
{
    // Thrown directly so that the error names the caller's file, though the line is this one's.
    if (op == nullptr)
        throw SpotKitError(__LINE__, file, "Detector operators were moved to a copy",
                           &g_spotKitLogger, 40000);
    return *op;
}

void resetLabelROI(ISeqLabelImg& op)
{
    op.setOffset(0, 0);
    // Without an image as input 0 the size stays as it was.
    if (const auto* image = dynamic_cast<const IImage*>(op.getInput(0)))
        op.setSize(image->getWidth(), image->getHeight());
}

void setLabelThreshold(ISeqLabelImg& op, double threshold)
{
    op.intensityThreshold = threshold;
    op.setAltered(1);
}

}  // namespace tgt::detail
