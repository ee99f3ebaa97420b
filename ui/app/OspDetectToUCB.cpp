/*
 * Supplies a measurement receiver that ignores each position and direction it gets.
 */
#include "ui/app/OspDetectToUCB.h"

OspDetectToUCB::~OspDetectToUCB() = default;

void OspDetectToUCB::onMeasure(double*, double*, OAData::ProbeMode) {}
