#pragma once

#include <boost/shared_ptr.hpp>

#include "comm/doortalk/ReflectorToUCB.h"

class CReflectorWnd;

// The receiver of the reflector service's events while the server measures
// reflectors: owns the reflector window, which it creates at the rectangle
// stored under "ReflectorWnd" (else 0, 0, 400 x 450) and whose rectangle it
// stores there again when it goes.
class OspReflectorToUCB : public oisa::ReflectorToUCB {
public:
    // The window's Error when it cannot be made.
    OspReflectorToUCB();
    ~OspReflectorToUCB() override;

    void onTargets(bool probeVisible, double* const tip, double* const direction, const std::vector<Vector>& positions,
                   const std::vector<unsigned short>& states, int selected) override;
    void onStartMeasure(double* const position) override;
    void onError(ReflectorData::Error error) override;
    void onMeasure(double* const position, double* const direction, OAData::ProbeMode mode) override;

    const boost::shared_ptr<CReflectorWnd>& window() const { return _pWnd; }

private:
    boost::shared_ptr<CReflectorWnd> _pWnd;
};
