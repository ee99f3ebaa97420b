// The file of one rigid body: object-stream values (little-endian u32/i32,
// f64, bool as u32, string as u32 length and bytes), no header or checksum.
//
//   u32 version (4 written)        string id
//   version 0:  bool pose valid, 6 x f64 pose, f64 RMS
//   version 2+: f64 default target size
//   f64 best-fit RMS threshold     u32 minimum number of targets
//   i32 n, n x i32 ids to detect
//   version 3+: u32 targets type
//   version 4+: u32 m, then m records; before: records to the end of the file
//   record: i32 id, i32 kind (0 position, 1 + normal, 2 + normal and angle),
//           3 x f64 position, [3 x f64 normal], [f64 angle], version 2+: f64 size
#include <fstream>

#include "platform/win/SafeSave.h"
#include "bodies/stiffset/Stiffset.h"
#include "bodies/stiffset/StiffsetError.h"
#include "support/objstream/Engine.h"
#include "support/objstream/ObjStreamError.h"

namespace Rb {

namespace {

constexpr const char* kCorrupted = "The file may be corrupted!";

enum RecordKind : int { PositionOnly = 0, WithNormal = 1, WithNormalAndAngle = 2 };

}  // namespace

void Stiffset::save() const
{
    const std::string& name = getFilename();
    const win::SaveStatus status = win::safeSaveVia(name, [this](const std::string& temporaryPath) {
        std::fstream stream(temporaryPath, std::ios::out | std::ios::binary | std::ios::trunc);
        if (!stream.is_open()) return false;
        writeStream(stream);
        // The object stream may have closed the file already.
        if (stream.is_open()) stream.close();
        return !stream.fail();
    });
    if (status == win::SaveStatus::CannotCreate) STIFFSET_THROW(name + " invalid rigid body filename!");
    if (status != win::SaveStatus::Ok) STIFFSET_THROW(name + " could not be written!");
}

boost::shared_ptr<Stiffset> Stiffset::restoreStiffset(const std::string& fileName)
{
    std::fstream stream(fileName, std::ios::in | std::ios::binary);
    if (!stream.good()) STIFFSET_THROW(fileName + " invalid rigid body filename ");
    boost::shared_ptr<Stiffset> body;
    try {
        body.reset(new Stiffset());
    } catch (const Error&) {
        return {};
    } catch (const std::exception&) {
        return {};
    }
    body->setFilename(fileName);
    body->readStream(stream);
    return body;
}

void Stiffset::writeStream(std::fstream& stream) const
{
    ost::Engine engine(stream, ost::Engine::writeMode);
    engine << static_cast<unsigned int>(_uVersionId) << _sId << _dDefaultTargetsSize
           << _dBestFitRmsThreshold << static_cast<unsigned int>(_uNbMinTargets);
    engine << static_cast<unsigned int>(_lTargetsToDetect.size());
    for (int id : _lTargetsToDetect) engine << id;

    std::list<int> ids;
    getTargetsList(ids);
    engine << static_cast<unsigned int>(_eTargetsType) << static_cast<unsigned int>(ids.size());
    for (int id : ids) {
        const int slot = _mTargetSlots.at(id);
        const Triple& p = *_vPositions[slot];
        const auto& n = _vNormals[slot];
        engine << id;
        if (!n)
            engine << static_cast<int>(PositionOnly) << p[0] << p[1] << p[2];
        else if (!hasAngle(id))
            engine << static_cast<int>(WithNormal) << p[0] << p[1] << p[2] << (*n)[0] << (*n)[1]
                   << (*n)[2];
        else
            engine << static_cast<int>(WithNormalAndAngle) << p[0] << p[1] << p[2] << (*n)[0]
                   << (*n)[1] << (*n)[2] << _vAngles[slot];
        engine << _vSizes[slot];
    }
    stream.close();
}

void Stiffset::readStream(std::fstream& stream)
{
    _stamp.bump();
    // Counts come from the file: nothing is allocated from them, every value
    // is read one by one, so a short file fails at its end.
    try {
        ost::Engine engine(stream, ost::Engine::readMode);
        unsigned int version = 0;
        engine >> version;
        clearTargets();
        engine >> _sId;
        if (version == 0) {
            engine >> _bPoseValid;
            for (double& value : _vPose) engine >> value;
            engine >> _dRms;
        }
        if (version >= 2) engine >> _dDefaultTargetsSize;
        unsigned int nbMin = 0;
        engine >> _dBestFitRmsThreshold >> nbMin;
        _uNbMinTargets = nbMin;
        int nbToDetect = 0;
        engine >> nbToDetect;
        for (int i = 0; i < nbToDetect; ++i) {
            int id = 0;
            engine >> id;
            _lTargetsToDetect.push_back(id);
        }
        if (version >= 3) {
            unsigned int type = 0;
            engine >> type;
            _eTargetsType = static_cast<TargetType>(type);
        }

        const auto readRecord = [&] {
            int id = 0;
            int kind = 0;
            double x, y, z;
            engine >> id >> kind >> x >> y >> z;
            if (kind == WithNormal || kind == WithNormalAndAngle) {
                double i, j, k;
                engine >> i >> j >> k;
                if (kind == WithNormal) {
                    insertTarget(id, x, y, z, i, j, k);
                } else {
                    double angle;
                    engine >> angle;
                    insertTarget(id, x, y, z, i, j, k, angle);
                }
            } else {
                insertTarget(id, x, y, z);
            }
            if (version >= 2) {
                double size;
                engine >> size;
                setTargetSize(id, size);
            }
        };
        if (version >= 4) {
            unsigned int nbRecords = 0;
            engine >> nbRecords;
            for (unsigned int r = 0; r < nbRecords; ++r) readRecord();
        } else {
            while (!engine.eof()) readRecord();
        }
        if (!engine.eof()) STIFFSET_THROW(kCorrupted);
    } catch (const ost::ObjStreamError&) {
        STIFFSET_THROW(kCorrupted);
    }
    stream.close();
}

}  // namespace Rb
