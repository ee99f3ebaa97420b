#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "library/processing/math/Vector.h"

namespace vis {

// Vision files: plain little-endian value sequences of the object-stream
// engine (4-byte counts and booleans, no header). Layouts:
//   sensor:    sensor id; camera 0 (30); camera 1 (30); rigid transform model (24)
//   pose:      pose id; sensor id; pose (6)
//   camera:    sensor id; camera id; light mode (int); camera parameters (10)
//   rigid tx:  sensor id; rigid transform (6)
//   acq. cond: count N >= 1; N records (see AcquiCond)
// A 30-value camera is two blocks, one per light mode: the 10 camera
// parameters then the 5 inverse parameters. Poses and rigid transforms are
// Euler angles then translation.

// Which of a camera's two parameter sets a camera file holds.
enum LightMode { FirstLightMode = 0, SecondLightMode = 1 };

// One acquisition condition; the numeric fields are carried unchanged.
struct AcquiCond {
    std::string sensorId;
    std::string camId;
    std::string poseId;
    uint32_t number = 0;
    double value0 = 0.0;
    double value1 = 0.0;
    uint16_t short0 = 0;
    uint16_t short1 = 0;
    bool flag = false;
};

void saveSensor(const std::string& fileName, const std::string& sensorId, const Vector& cam0,
                const Vector& cam1, const Vector& rigidTxModel);
void restoreSensor(const std::string& fileName, std::string& sensorId, Vector& cam0, Vector& cam1,
                   Vector& rigidTxModel);

void savePose(const std::string& fileName, const std::string& poseId, const std::string& sensorId,
              const Vector& pose);
void restorePose(const std::string& fileName, std::string& poseId, std::string& sensorId,
                 Vector& pose);

void saveCamera(const std::string& fileName, const std::string& sensorId, const std::string& camId,
                LightMode lightMode, const Vector& camParams);
// camParams must already hold 10 values.
void restoreCamera(const std::string& fileName, std::string& sensorId, std::string& camId,
                   LightMode& lightMode, Vector& camParams);

void saveRigidTx(const std::string& fileName, const std::string& sensorId, const Vector& rigidTx);
// rigidTx must already hold 6 values.
void restoreRigidTx(const std::string& fileName, std::string& sensorId, Vector& rigidTx);

void saveAcquiCondColl(const std::string& fileName, const std::vector<AcquiCond>& conds);
void restoreAcquiCondColl(const std::string& fileName, std::vector<AcquiCond>& conds);

}  // namespace vis
