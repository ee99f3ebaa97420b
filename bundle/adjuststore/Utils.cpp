/*
 * Moves 3D objects between text files and a container, changes the frame and scale of a whole
 * bundle, and logs its tables. Reading a file splits a line into cells, checks them, and only then
 * touches the container. The change of frame rewrites points, poses and rigid transformations
 * first and has the frames recomputed last, since these are derived from them.
 */
#include "bundle/adjuststore/Utils.h"

#include <cmath>
#include <fstream>
#include <iomanip>
#include <memory>
#include <sstream>
#include <vector>

#include <log4cplus/logger.h>
#include <boost/lexical_cast.hpp>

#include "bundle/adjuststore/AdjustStoreError.h"
#include "bundle/adjuststore/Camera.h"
#include "bundle/adjuststore/Container.h"
#include "bundle/adjuststore/Factory.h"
#include "bundle/adjuststore/FrameTx.h"
#include "bundle/adjuststore/Object3D.h"
#include "bundle/adjuststore/ObsPoint3D.h"
#include "bundle/adjuststore/Point3D.h"
#include "bundle/adjuststore/RigidTx.h"
#include "bundle/adjuststore/SensorTx.h"
#include "library/processing/math/MatrixTH.h"
#include "platform/win/SafeSave.h"

namespace bdl {

namespace {

// Strips spaces and tabs at both ends only; a cell of nothing but blanks gives an empty string.
std::string stripBlanks(const std::string& cell)
{
    const std::size_t first = cell.find_first_not_of(" \t");
    if (first == std::string::npos) return std::string();
    const std::size_t last = cell.find_last_not_of(" \t");
    return cell.substr(first, last - first + 1);
}

// Cells of one line; empty cells (two separators in a row, a final
// separator) are dropped, blank ones are kept (and fail later).
std::vector<std::string> splitCells(const std::string& line, const std::string& separators)
{
    std::vector<std::string> cells;
    std::size_t start = 0;
    // Start may equal the size, which ends the loop after one more empty cell. With \"a;;b;\" and
    // separator ; the cells are a and b: the gap at 2 and the end at 5 have no length and are
    // skipped.
    while (start <= line.size()) {
        std::size_t end = line.find_first_of(separators, start);
        if (end == std::string::npos) end = line.size();
        if (end > start) cells.push_back(line.substr(start, end - start));
        start = end + 1;
    }
    return cells;
}

// Number of values of objects of a type, from a throw-away instance.
unsigned int valueCountOf(const std::string& type)
{
    // The instance is owned here and deleted on return; it never enters a container.
    const std::unique_ptr<Parameter> probe(createInstanceOf(type));
    return probe->getNbParams();
}

}  // namespace

void save3DFile(const std::string& fileName, const ParamsColl& params, char separator)
{
    std::ostringstream text;
    // Fixed, precision and left stay in force for the whole stream, while setw holds for the next
    // output only and so has to be repeated for each cell. The separator after a cell is therefore
    // not padded.
    text << std::fixed << std::setprecision(10) << std::left;
    for (const Parameter* p : params) {
        text << std::setw(20) << p->getClassName() << separator;
        text << std::setw(20) << p->getId() << separator;
        const Vector& v = p->getParams();
        for (unsigned int i = 0; i < v.size(); ++i) text << std::setw(15) << v[i] << separator;
        text << '\n';
    }
    // The platform's safe save: a save that fails keeps the previous file.
    switch (win::safeSave(fileName, text.str())) {
        case win::SaveStatus::Ok:
            return;
        case win::SaveStatus::CannotCreate:
        case win::SaveStatus::CannotReplace:  // a folder in the file's place
            BDL_THROW("Cant open file for write : " + fileName);
        case win::SaveStatus::CannotWrite:
            break;
    }
    BDL_THROW("Cant write file : " + fileName);
}

void restore3DFile(const std::string& fileName, Container& container, ParamsColl& objects,
                   const std::string& separators, bool reuse)
{
    // Binary mode does no line-end translation, so the carriage return of a CR LF file is still
    // there and is removed below.
    std::ifstream file(fileName, std::ios::binary);
    if (!file) BDL_THROW("Cant open file for read : " + fileName);
    std::string line;
    while (std::getline(file, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty()) continue;
        const std::vector<std::string> cells = splitCells(line, separators);
        // A type and an id are the least a line can hold; the values are counted once the type is
        // known.
        if (cells.size() < 2) BDL_THROW("Invalid 3D file, can't read data");
        const std::string type = stripBlanks(cells[0]);
        const std::string id = stripBlanks(cells[1]);
        if (id.empty()) BDL_THROW("Invalid 3D file, can't read data");

        // Without reuse the lookup is skipped and the line goes to createObject3D. With it, a
        // found object supplies the number of values, otherwise a probe of the type does.
        Object3D* object = reuse ? container.getObject3D(type, id) : nullptr;
        const unsigned int m = object ? object->getNbParams() : valueCountOf(type);
        // Cells beyond the expected ones are ignored. A type with 4 values needs at least 6 cells.
        if (cells.size() < m + 2) BDL_THROW("Invalid 3D file, can't read data");
        Vector values(m, Vector::ZERO);
        for (unsigned int i = 0; i < m; ++i) {
            // lexical_cast throws its own exception on text that is not a number, including the
            // empty string left by a blank cell. It does accept nan and inf, hence the finite test
            // that follows.
            values[i] = boost::lexical_cast<double>(stripBlanks(cells[i + 2]));
            if (!std::isfinite(values[i])) BDL_THROW("Invalid 3D file, can't read data");
        }

        if (!object) object = container.createObject3D(type, id);
        // Lines handled before a failing one stay applied: there is no rollback over the whole
        // file.
        object->setParams(values);
        objects.push_back(object);
    }
    // getline stops at the end of the file and on a read error alike; only the bad bit tells them
    // apart.
    if (file.bad()) BDL_THROW("Cant read file : " + fileName);
}

void applyMatrixTH(Container& container, const MatrixTH& m, double scale)
{
    // Written as a negation so that NaN is refused too.
    if (!(scale > 0.0)) BDL_THROW("Invalid scale, should be > 0");
    const MatrixTH inverse(m.inverse());
    ParamsColl objects;
    container.getObject3DColl(objects);
    // All objects are checked before the first one changes, so a refusal leaves the bundle as it
    // was.
    for (const Parameter* p : objects)
        if (!dynamic_cast<const Point3D*>(p))
            BDL_THROW("This function can only apply rigid transformation to Point3D");

    for (Parameter* p : objects) {
        Vector v;
        v.initVector(p->getParams());
        // Only the three coordinates are scaled; the fourth, homogeneous value keeps its place in
        // the product with m.
        for (int i = 0; i < 3; ++i) v[i] *= scale;
        p->setParams(m * v);
    }
    // A transformation with its translation scaled: [R, s T].
    const auto scaled = [scale](const MatrixTH& tx) {
        MatrixTH copy;
        copy.initMatrix(tx);
        for (int i = 0; i < 3; ++i) copy[i][3] *= scale;
        return copy;
    };
    ParamsColl list;
    container.getParamsColl(SensorTx::className, list);
    for (Parameter* p : list) {
        auto* pose = dynamic_cast<SensorTx*>(p);
        // The new pose is [R, s T] times the inverse of m. Applied to the moved point m (s p), the
        // inverse cancels m and leaves s (R p + T), the old point times s. With s = 2, R =
        // identity, T = (0, 0, 5) and p = (1, 0, 0), the point goes from (1, 0, 5) to (2, 0, 10),
        // and x / z stays 0.2.
        if (pose) pose->setMatrixTH(MatrixTH(scaled(pose->getMatrixTH()) * inverse));
    }
    container.getParamsColl(RigidTx::className, list);
    for (Parameter* p : list) {
        auto* rigid = dynamic_cast<RigidTx*>(p);
        // No inverse of m here: it is already taken up by the pose, and only lengths change on
        // this side.
        if (rigid) rigid->setMatrixTH(scaled(rigid->getMatrixTH()));
    }
    container.getParamsColl(FrameTx::className, list);
    // Has to come after both loops above, as a frame follows its pose and its rigid
    // transformation.
    for (Parameter* p : list)
        if (auto* frame = dynamic_cast<FrameTx*>(p)) frame->updateParams();
}

void logAllData(const Container& container, log4cplus::Logger& logger, int level)
{
    if (logger.isEnabledFor(level)) logger.forcedLog(level, "Starting Container log...");
    logCameraData(container, logger, level);
    logRigidTxData(container, logger, level);
    logSensorTxData(container, logger, level);
    logFrameTxData(container, logger, level);
    ParamsColl objects;
    container.getObject3DColl(objects);
    bool others = false;
    // One object that is not a Point3D is enough for the warning, which is given once and at
    // warning level, whatever level the tables use.
    for (const Parameter* p : objects) others = others || !dynamic_cast<const Point3D*>(p);
    if (others && logger.isEnabledFor(log4cplus::WARN_LOG_LEVEL))
        logger.forcedLog(log4cplus::WARN_LOG_LEVEL,
                         "Don't know how to log Object3D different of Point3D");
    logPoint3DData(container, logger, level);
    logObsData(container, logger, level);
    if (logger.isEnabledFor(level)) logger.forcedLog(level, "End of Container log.");
}

}  // namespace bdl
