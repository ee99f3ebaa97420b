#pragma once

#include <map>
#include <string>

// The calibration data bundle of a sensor: the two camera stored-data images
// (".ic0", ".ic1"), the parameter file, the stylus data files and the
// scale-bar files with a date stamp, in one zlib-compressed tar archive
// enciphered as a whole (sensor/BundleCipher.h). Member names use "\";
// extraction makes folders of "\" and "/" and never writes outside the
// destination. Paths returned use "/". The three functions log to "Sensor",
// answer false on any failure and never throw. Their temporary files live in
// a private folder under the temporary directory, removed however they end.

// Writes the bundle (replacing an earlier file whole or not at all). The
// camera images go in when both paths are given, the parameter file when its
// path is; `scaleBars` maps a bar name, which must be a plain file name, to
// the folder of its four files <bar>-horiz.sb, <bar>-45deg.sb,
// <bar>-horiz_info.txt, <bar>-45deg_info.txt.
bool saveKorvoData(std::string bundlePath, const std::string& camera0Image,
                   const std::string& camera1Image,
                   const std::map<std::string, std::string>& stylusFiles,
                   const std::map<std::string, std::string>& scaleBars,
                   const std::string& parameterFile);

// Unpacks the bundle into <destination>/Brevd (whose parent must exist) and
// gives where each part landed: the date (YYYYMMDD, or empty), both camera
// images (empty unless exactly one of each), the stylus files by name, the
// scale-bar folder by bar name, and the parameter file (left as it was when
// the bundle has none).
bool readKorvoData(std::string bundlePath, std::string destination, std::string& date,
                   std::string& camera0Image, std::string& camera1Image,
                   std::map<std::string, std::string>& stylusFiles,
                   std::map<std::string, std::string>& scaleBars, std::string& parameterFile);

// The sensor id (decimal) and both camera identifiers (16 hexadecimal
// digits) of a pair of camera image files, from the path of either: its last
// character "0" or "1" names the camera, the other file differs only there.
// The pair is read with the file saver of the sensor data (SensorDataSaver).
bool loadICFile(const std::string& path, std::string& sensorId, std::string& camera0Id,
                std::string& camera1Id);
