// Detailed log of a detection pass: one record per target of each identified
// rigid body and one summary per rigid body, semicolon-separated fields of
// fixed widths, and a short position record per target.

#include <log4cplus/logger.h>

#include <cmath>
#include <cstdint>
#include <iomanip>
#include <limits>
#include <list>
#include <locale>
#include <sstream>
#include <string>
#include <vector>

#include "correction/temperature/CorrectTemperatureUV.h"
#include "detection/AnalyzerLogger.h"
#include "detection/OmbrelDetection.h"
#include "library/processing/math/Euler.h"

namespace {

// A fresh record: classic locale, fixed notation; every field left-justified
// (unless asked otherwise) and followed by ";".
class DdlRecord {
public:
    // The classic locale keeps the decimal point and leaves out digit grouping, whatever global
    // locale the process runs with.
    DdlRecord() { _os.imbue(std::locale::classic()); }

    // The width is a minimum: a longer value is written whole and pushes the later columns right,
    // so only the ";" delimits reliably. setw covers just the next insertion, which leaves the ";"
    // unpadded.
    DdlRecord& text(int width, const std::string& value)
    {
        _os << std::left << std::setw(width) << value << ';';
        return *this;
    }
    DdlRecord& empty(int width, int count = 1)
    {
        // An empty field still takes its full width and its ";", so the fields after it keep their
        // column.
        for (int i = 0; i < count; ++i) text(width, "");
        return *this;
    }
    DdlRecord& number(int width, int precision, double value)
    {
        // number(15, 3, 1.5) writes "1.500", ten blanks and ";".
        _os << std::left << std::fixed << std::setprecision(precision) << std::setw(width) << value
            << ';';
        return *this;
    }
    DdlRecord& integer(int width, long long value)
    {
        _os << std::left << std::setw(width) << value << ';';
        return *this;
    }
    DdlRecord& rightNumber(int width, int precision, double value)
    {
        // Right justification stays set on the stream; the other field writers set left again
        // themselves, so calls can be mixed in any order.
        _os << std::right << std::fixed << std::setprecision(precision) << std::setw(width) << value
            << ';';
        return *this;
    }
    // A bare ";" without padding, used as an empty leading field in the position records.
    DdlRecord& separator()
    {
        _os << ';';
        return *this;
    }
    std::string str() const { return _os.str(); }

private:
    std::ostringstream _os;
};

double ddlLength(const double* v)
{
    return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
}

// Running values of one rigid body: sums of the averaged fields, the box of
// the 3D points and the largest normal angles.
struct DdlSummary {
    double grey[2] = {0, 0};
    double image[2][3][2] = {};  // camera, TC/RC/BC, u/v
    double ep[2] = {0, 0};
    double parallax = 0.0;
    double residual[4] = {0, 0, 0, 0};  // x, y, z, length
    // Counts the identified targets only; it is the divisor of the averages.
    unsigned int count = 0;
    double low[3], high[3];
    double angle[2] = {0, 0};

    DdlSummary()
    {
        // The box starts inverted so that the first point replaces both bounds. The lower extreme
        // is -max() because min() of a double is the smallest positive normal value, not the most
        // negative one.
        for (int i = 0; i < 3; ++i) {
            low[i] = std::numeric_limits<double>::max();
            high[i] = -std::numeric_limits<double>::max();
        }
    }

    // Turns the sums into means when called with 1 / count. The box and the angles stay as they
    // are, being extremes rather than sums.
    void scale(double f)
    {
        for (double& v : grey) v *= f;
        for (auto& cam : image)
            for (auto& stage : cam)
                for (double& v : stage) v *= f;
        for (double& v : ep) v *= f;
        parallax *= f;
        for (double& v : residual) v *= f;
    }
};

}  // namespace

// Reads the results held by the localizer and writes, for each rigid body, its target records
// followed by one summary. Target records and summaries share one column order, so a field added
// to one must be added to the other and to the empty fields that stand in for it.
void OmbrelDetection::logDetailledDetectionInfo(unsigned long frame)
{
    ANALYZER_TRACE("OmbrelDetection::logDetailledDetectionInfo(" << frame << ")");
    log4cplus::Logger data = log4cplus::Logger::getInstance("Ombrel.Processing.Detection.Data");
    // This logger gates the whole pass: when it is off, no position record is written either, even
    // if the positions logger is on.
    if (!data.isEnabledFor(log4cplus::INFO_LOG_LEVEL)) return;
    const double temperature[2] = {_tcUV[0]->temperature(), _tcUV[1]->temperature()};
    log4cplus::Logger positions = log4cplus::Logger::getInstance("Ombrel.rbTargetPosition");
    // The stamp is written as a signed 32-bit number.
    const long long stamp =
        static_cast<std::int32_t>(static_cast<std::uint32_t>(frame & 0xFFFFFFFFul));

    const bool gauss = _localizer.getStatusGaussModel();
    std::vector<boost::shared_ptr<Rb::Stiffset>> bodies;
    _localizer.getRigidBodies(bodies);
    for (const auto& body : bodies) {
        const std::string& name = body->getId();
        const std::bitset<4> status = rbStatusOf(name);
        const bool orientation = _localizer.isRbOrientationValid(name);

        DdlSummary sum;
        std::string label;
        double rms = 0.0;
        MatrixTH pose;
        Euler euler;
        Vector translation(3);
        // A body that is not identified gets no target records, only a summary whose sums are
        // still zero.
        if (!status[0]) {
            label = "Not Identified";
        } else {
            _localizer.getRbRms(name, rms);
            std::list<int> ids;
            body->getTargetsList(ids);
            _localizer.getRbPose(name, pose);
            euler = pose.getEuler();
            translation = pose.getVectorPos();
            // Looked up once per body, so its targets are either all in the position log or all
            // absent from it.
            const bool logPositions = positions.isEnabledFor(log4cplus::INFO_LOG_LEVEL);
            for (int id : ids) {
                DdlRecord record;
                record.integer(15, stamp)
                    .empty(15)
                    .text(15, "Detect")
                    .text(30, name)
                    .integer(15, id);
                if (!_localizer.isRbTargetIdentified(name, id)) {
                    // Has to match the identified record field for field: 1 state, then 24 fields
                    // (6 paired and grey, 2 x 8 image positions, 2 epipolar), 2 temperatures and
                    // 11 more (3 point, 1 parallax, 3 residual, 1 length, 2 angles, 1 rms).
                    record.empty(16).empty(15, 24).empty(6, 2).empty(15, 11);
                    data.forcedLog(log4cplus::INFO_LOG_LEVEL, record.str());
                    if (logPositions) {
                        DdlRecord position;
                        position.separator().text(15, name).integer(15, id).empty(15, 3);
                        positions.forcedLog(log4cplus::INFO_LOG_LEVEL, position.str());
                    }
                    // Skips the accumulation below, so a missing target does not pull the means
                    // towards zero.
                    continue;
                }
                unsigned int blob[2] = {0, 0};
                // Each camera has its own blob index for the target, and the two together give the
                // couple index k. Below, blob[c] addresses what belongs to one image and k what
                // belongs to the matched pair.
                _localizer.getRbIdentifiedTargetPair(name, 0, id, blob[0]);
                _localizer.getRbIdentifiedTargetPair(name, 1, id, blob[1]);
                const unsigned long k = _localizer.getCoupleIdx(blob[0], blob[1]);
                Vector paired[2], sp[2], corrected[2][3];
                double grey[2], ep[2];
                for (unsigned char c = 0; c < 2; ++c) {
                    paired[c] = _localizer.getPairedTarget2D(c, k);
                    grey[c] = _localizer.getBlobMaxGreyLevel(c, blob[c]);
                }
                for (unsigned char c = 0; c < 2; ++c) {
                    sp[c] = Vector(2);
                    for (auto& v : corrected[c]) v = Vector(2);
                    // Without the model there is no sub-pixel position: 0.
                    if (gauss) _localizer.get2DTargetAfterGaussModelSP(c, blob[c], sp[c]);
                    _localizer.get2DTargetTemperatureCorrection(c, blob[c], corrected[c][0]);
                    _localizer.get2DTargetResidualCorrection(c, blob[c], corrected[c][1]);
                    _localizer.get2DTargetBiasCorrection(c, blob[c], corrected[c][2]);
                }
                // Taken as magnitudes, so errors of opposite sign do not cancel in the body's
                // mean.
                for (unsigned char c = 0; c < 2; ++c)
                    ep[c] = std::fabs(_localizer.getEpipolarError(c, k));
                Vector point(3), parallaxVector(3);
                _localizer.get3DTargetPosition(k, point);
                _localizer.get3DTargetParallax(k, parallaxVector);
                const double p3[3] = {point[0], point[1], point[2]};
                const double parallax = parallaxVector.length();

                // Measured point minus the nominal one placed by the pose.
                double nominal[3];
                body->getTargetPosition(id, nominal[0], nominal[1], nominal[2]);
                double residual[3];
                // Row r of the pose holds the rotation in columns 0 to 2 and the translation in
                // column 3. With no rotation, a translation of 10 in x and a nominal x of 1, a
                // point measured at 11.2 leaves a residual of 0.2.
                for (int r = 0; r < 3; ++r)
                    residual[r] = p3[r] - (pose[r][0] * nominal[0] + pose[r][1] * nominal[1] +
                                           pose[r][2] * nominal[2] + pose[r][3]);
                const double residualLength = ddlLength(residual);

                // Both angles start at 180 and are then passed to the localizer to be filled in.
                // Whatever they hold afterwards is logged and also competes for the body's largest
                // angle.
                double angle[2] = {180.0, 180.0};
                _localizer.getRbAngleNormalAxis(name, 0, id, angle[0]);
                _localizer.getRbAngleNormalAxis(name, 1, id, angle[1]);

                record.text(16, "Identified");
                for (unsigned char c = 0; c < 2; ++c)
                    record.number(15, 3, paired[c][0])
                        .number(15, 3, paired[c][1])
                        .number(15, 0, grey[c]);
                for (unsigned char c = 0; c < 2; ++c) {
                    record.number(15, 3, sp[c][0]).number(15, 3, sp[c][1]);
                    for (const Vector& v : corrected[c])
                        record.number(15, 3, v[0]).number(15, 3, v[1]);
                }
                record.number(15, 3, ep[0]).number(15, 3, ep[1]);
                record.number(6, 2, temperature[0]).number(6, 2, temperature[1]);
                for (double v : p3) record.number(15, 3, v);
                record.number(15, 3, parallax);
                for (double v : residual) record.number(15, 3, v);
                record.number(15, 3, residualLength);
                // The rms belongs to the whole body and is repeated in each of its identified
                // target records.
                record.number(15, 3, angle[0]).number(15, 3, angle[1]).number(15, 3, rms);
                data.forcedLog(log4cplus::INFO_LOG_LEVEL, record.str());
                if (logPositions) {
                    DdlRecord position;
                    position.separator().text(15, name).integer(15, id);
                    for (double v : p3) position.rightNumber(15, 3, v);
                    positions.forcedLog(log4cplus::INFO_LOG_LEVEL, position.str());
                }

                for (int c = 0; c < 2; ++c) {
                    sum.grey[c] += grey[c];
                    sum.ep[c] += ep[c];
                    for (int s = 0; s < 3; ++s)
                        for (int a = 0; a < 2; ++a) sum.image[c][s][a] += corrected[c][s][a];
                }
                sum.parallax += parallax;
                // The components keep their sign and the length is summed apart from them:
                // residuals of +1 and -1 in x average to 0, while their mean length is 1.
                for (int r = 0; r < 3; ++r) sum.residual[r] += residual[r];
                sum.residual[3] += residualLength;
                ++sum.count;
                for (int r = 0; r < 3; ++r) {
                    if (p3[r] < sum.low[r]) sum.low[r] = p3[r];
                    if (p3[r] > sum.high[r]) sum.high[r] = p3[r];
                }
                for (int a = 0; a < 2; ++a)
                    if (angle[a] > sum.angle[a]) sum.angle[a] = angle[a];
            }
            // Without an identified target the sums stay 0 and the division by zero is avoided.
            if (sum.count > 0) sum.scale(1.0 / sum.count);
            // The first failing test names the body, so the order matters: one that is outside
            // both the clipping planes and the volume is labelled "Out Of Z Limits".
            if (!orientation)
                label = "Bad Orientation";
            else if (!status[1])
                label = "Bad Rms";
            else if (!status[3])
                label = "Out Of Z Limits";
            else if (!status[2])
                label = "Out Of Volume";
            else
                label = "Identified";
        }

        DdlRecord record;
        // Same leading fields as a target record, with "All" in the place of the target number.
        record.integer(15, stamp)
            .empty(15)
            .text(15, "Detect")
            .text(30, name)
            .text(15, "All")
            .text(16, label);
        // No paired or sub-pixel position in a summary.
        record.empty(15, 2).number(15, 3, sum.grey[0]).empty(15, 2).number(15, 3, sum.grey[1]);
        // The two empty fields stand for the sub-pixel position; the three averaged correction
        // stages follow in the order of the target records.
        for (int c = 0; c < 2; ++c) {
            record.empty(15, 2);
            for (const auto& stage : sum.image[c])
                record.number(15, 3, stage[0]).number(15, 3, stage[1]);
        }
        record.number(15, 3, sum.ep[0]).number(15, 3, sum.ep[1]);
        record.number(6, 2, temperature[0]).number(6, 2, temperature[1]);
        // This is the middle of the box, not the mean of the points: x values of 0, 0 and 9 give
        // 4.5, not 3. With no point the two opposite extremes add up to 0, so 0.000 is written.
        for (int r = 0; r < 3; ++r) record.number(15, 3, (sum.low[r] + sum.high[r]) / 2);
        record.number(15, 3, sum.parallax);
        for (double v : sum.residual) record.number(15, 3, v);
        record.number(15, 3, sum.angle[0]).number(15, 3, sum.angle[1]);
        // An identified body ends with 7 fields (rms, 3 angles, 3 translations), matched by the 7
        // empty ones below. All but the rms come on top of the columns of a target record.
        if (status[0]) {
            record.number(15, 3, rms);
            record.number(15, 6, euler.getRoulis())
                .number(15, 6, euler.getTangage())
                .number(15, 6, euler.getLacet());
            for (int r = 0; r < 3; ++r) record.number(15, 3, translation[r]);
        } else {
            record.empty(15, 7);
        }
        // forcedLog does not test the level itself; the check at the top of the method stands in
        // for it.
        data.forcedLog(log4cplus::INFO_LOG_LEVEL, record.str());
    }
}
