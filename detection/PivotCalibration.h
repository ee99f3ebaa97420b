#pragma once

#include <memory>
#include <string>
#include <vector>

#include "library/processing/math/Vector.h"

class InvariantPointEstimator;
class LMedS;

// Calibration of the point that stays fixed while a rigid body turns about
// it (a stylus tip pivoting in a cone). The name titles the logs.
class InterfacePivotCalibration {
public:
    explicit InterfacePivotCalibration(const std::string& name);
    InterfacePivotCalibration(const InterfacePivotCalibration& other);
    InterfacePivotCalibration& operator=(const InterfacePivotCalibration& other);
    virtual ~InterfacePivotCalibration();

    // One rigid transformation from the absolute (sensor) frame to the object
    // (probe) frame: three Euler angles, then the translation.
    virtual void addMeasure(double a, double b, double c, double x, double y, double z) = 0;
    virtual unsigned int getNbMeasures() const = 0;
    virtual void clearMeasures() = 0;
    virtual bool compute() = 0;
    // The fixed point in the object frame.
    virtual void getPivotPoint(double& x, double& y, double& z) const = 0;
    virtual void getEstimStDev(double& x, double& y, double& z) const = 0;
    virtual double getRms() const = 0;

protected:
    std::string _name;
};

// Robust (least median of squares) pivot calibration over the invariant-point
// estimator. Logs on "Analyzer.LinearPivotCalibration.Status" and
// "Analyzer.LinearPivotCalibration.Data". Not copyable; one thread.
class LinearPivotCalibration : public InterfacePivotCalibration {
public:
    explicit LinearPivotCalibration(const std::string& name);
    ~LinearPivotCalibration() override;
    LinearPivotCalibration(const LinearPivotCalibration&) = delete;
    LinearPivotCalibration& operator=(const LinearPivotCalibration&) = delete;

    void addMeasure(double a, double b, double c, double x, double y, double z) override;
    unsigned int getNbMeasures() const override;
    void clearMeasures() override;
    // Needs 6 measures ("Too few data to compute robust estimation"); returns
    // whether the estimation succeeded, and writes both logs.
    bool compute() override;
    // The getters raise "Not yet estimated or estimation has failed" unless
    // the last compute succeeded with no measure added or cleared since.
    void getPivotPoint(double& x, double& y, double& z) const override;
    void getEstimStDev(double& x, double& y, double& z) const override;
    double getRms() const override;

    void logStatus() const;
    void logData() const;

private:
    void checkEstimated() const;

    std::unique_ptr<std::vector<Vector>> _pMeasures;
    std::unique_ptr<InvariantPointEstimator> _pEstimator;
    std::unique_ptr<LMedS> _pRobust;
    bool _bEstimated = false;
    double _pivot[3] = {0.0, 0.0, 0.0};
    double _stDev[3] = {0.0, 0.0, 0.0};
    double _dRms = -1.0;
};
