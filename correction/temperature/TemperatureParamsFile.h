#pragma once

#include <boost/filesystem/path.hpp>
#include <string>

#include "library/processing/math/Vector.h"
#include "vision/sightkit/Serializer.h"

namespace ttool {

// Parameter files of the temperature models, boost archives with a model
// version id 0. A save writes a temporary file beside the target and renames
// it, so the target holds the old or the new content, never a part.

// One camera's 10-value model (binary archive): version id, camera id,
// sensor id, light mode (0 or 1), model.
void saveTemperatureUVParams(const boost::filesystem::path& file, const std::string& camId,
                             const std::string& sensorId, vis::LightMode mode,
                             const Vector& model);
// Checks each item as it is read (the outputs may then hold part of the
// file) and refuses anything but blanks after the model.
void restoreTemperatureUVParams(const boost::filesystem::path& file, std::string& camId,
                                std::string& sensorId, vis::LightMode& mode, Vector& model);

// One sensor's 11-value model (binary or XML archive): "ModelVersionId",
// "sensorId", "camId_0", "camId_1", "lightMode", "model".
void saveTemperatureXYZParams(const boost::filesystem::path& file, const std::string& sensorId,
                              const std::string& camId0, const std::string& camId1,
                              vis::LightMode mode, const Vector& model, bool binary);
// Checks the version id only.
void restoreTemperatureXYZParams(const boost::filesystem::path& file, std::string& sensorId,
                                 std::string& camId0, std::string& camId1, vis::LightMode& mode,
                                 Vector& model, bool binary);

}  // namespace ttool
