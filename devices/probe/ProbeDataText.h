#pragma once

#include <string>

class ProbeData;

// The probe data as the text of a boost XML archive (default flags), one
// element per value in a fixed order:
//   Data_Checksum, Data_RB_Id, Data_RB_TargetCount,
//   per target: Data_RB_TargetSize, Data_RB_TargetPos, Data_RB_TargetHasNormal,
//     Data_RB_TargetHasAngle, [Data_RB_TargetNormal], [Data_RB_TargetAngle],
//   Data_RB_Dir, Data_Target_Mask_Thickness.
// Doubles are written with 17 significant digits, three-double values as the
// archive's fixed arrays (count 3, then three items). Target ids are not
// stored: reading numbers the targets from 0 in stored order.
//
// None throws: a failure is logged on "Probe" and answers false.

// out is empty after a failure.
bool saveToString(std::string& out, const ProbeData& data);
// A text that fails part-way leaves what was stored before the failure: the
// checksum, then the rigid body once all its targets are read, then the
// direction and the mask thickness.
bool loadFromString(const std::string& in, ProbeData& data);

// The whole file becomes the text; with binary false each line feed is
// written as CR LF.
bool saveToFile(const std::string& path, const ProbeData& data, bool binary);
// Reads files with CR LF or LF line ends; the file is only read.
bool loadFromFile(const std::string& path, ProbeData& data);
