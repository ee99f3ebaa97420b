/*
 * Hands detector events on to the client core's shared instance, on the thread that raised them.
 * The class keeps no state: the shot mode enum becomes an int, and what the core keeps of the
 * plain arrays is copied before the call returns, so the caller's buffers need to last only that
 * long.
 */
#include "clients/measurelink/core/DetectToMetroUCB.h"

#include <log4cplus/loggingmacros.h>

#include "clients/measurelink/core/MeasureLinkLogger.h"
#include "clients/measurelink/core/MetroOmbrelClient.h"

void DetectToMetroUCB::onMeasure(double* position, double* direction, OAData::ProbeMode mode)
{
    MetroOmbrelClient::getInstance()->notifyMeasure(position, direction, static_cast<int>(mode));
}

void DetectToMetroUCB::onPose(std::string name, double time, double* matrix,
                              std::vector<unsigned long> targets, OAData::ProbeMode mode)
{
    LOG4CPLUS_TRACE(g_measureLinkLogger,
                    "OnPose " << name << " shotMode " << static_cast<int>(mode));
    MetroOmbrelClient::getInstance()->notifyRfPose(name, time, matrix, targets,
                                                   static_cast<int>(mode));
}

// The core reads `matrix` only when `ok` is true.
void DetectToMetroUCB::onPose(bool ok, double time, double* matrix, OAData::ProbeMode mode)
{
    LOG4CPLUS_TRACE(g_measureLinkLogger, "OnPose " << ok << " fTime " << time << " shotMode "
                                                   << static_cast<int>(mode));
    MetroOmbrelClient::getInstance()->notifyArmPosition(ok, time, matrix, static_cast<int>(mode));
}

void DetectToMetroUCB::onAcknowledge()
{
    MetroOmbrelClient::getInstance()->aknowledgeDetect();
}
