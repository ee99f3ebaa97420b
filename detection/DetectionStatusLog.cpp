// Status log of a detection pass: blob counts, pairing and triangulation
// summaries and one verdict per rigid body at INFO, the per-blob, per-couple
// and per-point tables at DEBUG.

#include <log4cplus/logger.h>

#include <cmath>
#include <iomanip>
#include <list>
#include <locale>
#include <sstream>
#include <string>
#include <vector>

#include "detection/AnalyzerLogger.h"
#include "detection/OmbrelDetection.h"

namespace {

// A fresh line: classic locale, fixed notation, three decimals.
struct DslLine {
    std::ostringstream os;
    // The classic locale gives a decimal point and no digit grouping on any host. Fixed notation
    // and precision act on floating-point values only, so counts and indices print as plain
    // integers.
    DslLine()
    {
        os.imbue(std::locale::classic());
        os << std::fixed << std::setprecision(3);
    }
    template <class T>
    DslLine& left(int width, const T& value)
    {
        // The width is a minimum: 12.5 in 10 columns prints as 12.500 and four spaces, while a
        // longer value pushes the rest of the row to the right. It applies to one insertion only,
        // so a following put() is not padded. Returning the line itself lets calls be chained on a
        // temporary, which lives until the enclosing dslWrite call has finished.
        os << std::left << std::setw(width) << value;
        return *this;
    }
    template <class T>
    DslLine& right(int width, const T& value)
    {
        os << std::right << std::setw(width) << value;
        return *this;
    }
    template <class T>
    DslLine& put(const T& value)
    {
        os << value;
        return *this;
    }
};

void dslWrite(log4cplus::Logger& logger, log4cplus::LogLevel level, const DslLine& line)
{
    // forcedLog does not test the logger's level, so the caller must have done it: INFO lines come
    // after the early return, DEBUG lines stand under the debug flag.
    logger.forcedLog(level, line.os.str());
}

// Column titles in the order of the values array of the per-blob table. A column added, removed or
// moved here needs the same change there.
const char* const dslBlobLabels[] = {"U",          "V",          "greyLevel", "size U", "size V",
                                     "U Aft Dist", "V Aft Dist", "U SP",      "V SP",   "U TC",
                                     "V TC",       "U RC",       "V RC",      "U BC",   "V BC"};

}  // namespace

void OmbrelDetection::logDetectionStatus(unsigned long frame)
{
    ANALYZER_TRACE("OmbrelDetection::logDetectionStatus(" << frame << ")");
    // Looked up once: a logger stays the same object for the process's life.
    static log4cplus::Logger logger =
        log4cplus::Logger::getInstance("Ombrel.Processing.Detection.Status");
    // Leaves before the localizer is queried, so a disabled log costs little more than this test.
    if (!logger.isEnabledFor(log4cplus::INFO_LOG_LEVEL)) return;
    // Read once for the whole pass, so that a table's header and its rows are either both written
    // or both left out, even if the level changes meanwhile.
    const bool debug = logger.isEnabledFor(log4cplus::DEBUG_LOG_LEVEL);
    const log4cplus::LogLevel INFO = log4cplus::INFO_LOG_LEVEL;
    const log4cplus::LogLevel DEBUG = log4cplus::DEBUG_LOG_LEVEL;

    dslWrite(logger, INFO, DslLine().put("Detect").put(std::string(60, '_')));

    const unsigned int nbBlobs[2] = {_localizer.getNbBlobs(0), _localizer.getNbBlobs(1)};
    dslWrite(logger, INFO,
             DslLine().left(20, "Nb detected targets").right(6, nbBlobs[0]).right(6, nbBlobs[1]));

    const bool gauss = _localizer.getStatusGaussModel();
    if (debug) {
        DslLine header;
        // "ImgId" takes five characters, as do "Img " and the one-digit camera number of the rows,
        // so titles and values line up.
        header.put("ImgId").left(5, " - ").left(5, "tgId");
        for (const char* label : dslBlobLabels) header.left(10, label);
        dslWrite(logger, DEBUG, header);
        for (unsigned char c = 0; c < 2; ++c)
            for (unsigned int i = 0; i < nbBlobs[c]; ++i) {
                // The localizer only answers validity with the model on.
                const bool valid = gauss && _localizer.isValidTargetAfterGaussModel(c, i);
                Vector bin(2), dist(2), sp(2), tc(2), rc(2), bc(2), size(2);
                _localizer.get2DTargetAfterBinDetection(c, i, bin);
                // With the model off every blob has these positions and corrections; with it on
                // only accepted blobs do. A rejected blob still gets its row, with the detected
                // position, grey level and size read from the localizer.
                if (!gauss || valid) {
                    _localizer.get2DTargetAfterDistorsion(c, i, dist);
                    // Without the model there is no sub-pixel position: 0.
                    if (gauss) _localizer.get2DTargetAfterGaussModelSP(c, i, sp);
                    _localizer.get2DTargetTemperatureCorrection(c, i, tc);
                    _localizer.get2DTargetResidualCorrection(c, i, rc);
                }
                // The bias correction is asked for only once identification has been done, on top
                // of the condition used above.
                if (_localizer.isIdentificationDone() && (valid || !gauss))
                    _localizer.get2DTargetBiasCorrection(c, i, bc);
                _localizer.get2DTargetSize(c, i, size);
                const double grey = _localizer.getBlobMaxGreyLevel(c, i);
                DslLine row;
                // The camera index is an unsigned char, which a stream would write as a character;
                // the cast prints 0 or 1.
                row.put("Img ").put(static_cast<int>(c)).left(5, " - ").left(5, i);
                // The order is that of the titles, not of the queries above: size comes before the
                // corrected positions.
                const double values[15] = {bin[0],  bin[1],  grey,  size[0], size[1],
                                           dist[0], dist[1], sp[0], sp[1],   tc[0],
                                           tc[1],   rc[0],   rc[1], bc[0],   bc[1]};
                for (double v : values) row.left(10, v);
                dslWrite(logger, DEBUG, row);
            }
    }

    if (gauss) {
        const unsigned int nbValid[2] = {_localizer.getNbValidTargetsGauss(0),
                                         _localizer.getNbValidTargetsGauss(1)};
        dslWrite(
            logger, INFO,
            DslLine().left(20, "Nb localized targets").right(6, nbValid[0]).right(6, nbValid[1]));
        if (debug)
            for (unsigned char c = 0; c < 2; ++c) {
                if (nbValid[c] == 0) continue;
                // The loop runs over all detected blobs and skips the rejected ones, so the
                // printed number is the blob's own index and matches the first table. Blobs 0 and
                // 2 valid out of three print as 0 and 2.
                for (unsigned int i = 0; i < nbBlobs[c]; ++i) {
                    if (!_localizer.isValidTargetAfterGaussModel(c, i)) continue;
                    Vector dist(2);
                    _localizer.get2DTargetAfterDistorsion(c, i, dist);
                    dslWrite(logger, DEBUG,
                             DslLine()
                                 .put("Img ")
                                 .put(static_cast<int>(c))
                                 .left(5, " - ")
                                 .left(5, i)
                                 .left(10, dist[0])
                                 .left(10, dist[1]));
                }
            }
    }

    const unsigned int nbCouples = _localizer.getNb2DTargetsCouples();
    double meanEp = 0.0;
    if (nbCouples > 0) {
        if (debug) {
            DslLine header;
            for (const char* label :
                 {"im0Id2D", "U0", "V0", "ep.err", "im1Id2D", "U1", "V1", "ep.err"})
                header.left(10, label);
            dslWrite(logger, DEBUG, header);
        }
        double sum = 0.0;
        for (unsigned int k = 0; k < nbCouples; ++k) {
            const unsigned int b0 = _localizer.getCorrespBlobIdx(k, 0);
            const unsigned int b1 = _localizer.getCorrespBlobIdx(k, 1);
            const Vector p0 = _localizer.getPairedTarget2D(0, k);
            const Vector p1 = _localizer.getPairedTarget2D(1, k);
            // Absolute values, because errors of opposite sign would cancel out in the mean.
            const double e0 = std::fabs(_localizer.getEpipolarError(0, k));
            const double e1 = std::fabs(_localizer.getEpipolarError(1, k));
            if (debug)
                dslWrite(logger, DEBUG,
                         DslLine()
                             .left(10, b0)
                             .left(10, p0[0])
                             .left(10, p0[1])
                             .left(10, e0)
                             .left(10, b1)
                             .left(10, p1[0])
                             .left(10, p1[1])
                             .left(10, e1));
            sum += e0 + e1;
        }
        // Each couple contributes two errors, one per image. Two couples with errors 0.1, 0.3, 0.2
        // and 0.2 give 0.8 / 4 = 0.2. Without couples the division is skipped and the mean stays
        // 0.
        meanEp = sum / (2.0 * nbCouples);
    }
    dslWrite(logger, INFO,
             DslLine()
                 .left(20, "Nb paired targets")
                 .right(6, nbCouples)
                 .right(14, "( ep :")
                 .right(6, meanEp)
                 .put(")"));

    const unsigned int nbPoints = _localizer.getNbTargetsTriangulation();
    double meanParallax = 0.0;
    if (nbPoints > 0) {
        if (debug) {
            DslLine header;
            for (const char* label : {"im0Id2D", "im1Id2D", "x", "y", "z", "parallax"})
                header.left(10, label);
            dslWrite(logger, DEBUG, header);
        }
        double sum = 0.0;
        // 3D points are addressed by couple index, so the loop covers the couples and skips those
        // without a point. The mean below divides by nbPoints, which therefore has to equal the
        // number of couples that pass this test.
        for (unsigned int k = 0; k < nbCouples; ++k) {
            if (!_localizer.isTargetsCoupleTriangulated(k)) continue;
            Vector x(3), parallax(3);
            _localizer.get3DTargetPosition(k, x);
            _localizer.get3DTargetParallax(k, parallax);
            // The parallax is a 3-vector; its length is what the table shows and the mean uses.
            const double g = parallax.length();
            if (debug)
                dslWrite(logger, DEBUG,
                         DslLine()
                             .left(10, _localizer.getCorrespBlobIdx(k, 0))
                             .left(10, _localizer.getCorrespBlobIdx(k, 1))
                             .left(10, x[0])
                             .left(10, x[1])
                             .left(10, x[2])
                             .left(10, g));
            sum += g;
        }
        meanParallax = sum / nbPoints;
    }
    dslWrite(logger, INFO,
             DslLine()
                 .left(20, "Nb triangltd targets")
                 .right(6, nbPoints)
                 .right(14, "( px :")
                 .right(6, meanParallax)
                 .put(")"));

    std::vector<boost::shared_ptr<Rb::Stiffset>> bodies;
    _localizer.getRigidBodies(bodies);
    for (const auto& body : bodies) {
        const std::string& name = body->getId();
        // As the messages below show, bit 0 clear means that not all targets were detected, bit 2
        // clear that the body is out of the volume and bit 3 clear that it is out of Z. Bit 1 is
        // not read here.
        const std::bitset<4> status = rbStatusOf(name);
        DslLine line;
        line.put("Ref   Id ").right(15, name);
        // Such a body has no rms to show, so its line is finished here and the orientation, pose
        // and rms queries are skipped.
        if (!status[0]) {
            line.right(20, " - Not identified")
                .right(7, "(rms:")
                .right(6, "none")
                .put(") ")
                .put(" : Targets not all detected");
            dslWrite(logger, INFO, line);
            continue;
        }
        const bool orientation = _localizer.isRbOrientationValid(name);
        const bool pose = _localizer.isRbPoseValid(name);
        double rms = 0.0;
        _localizer.getRbRms(name, rms);
        // Per-body means are worked out only when both orientation and pose are valid; otherwise
        // the line gives the rms and the reasons.
        if (orientation && pose) {
            std::list<int> ids;
            body->getTargetsList(ids);
            double sumEp = 0.0, sumParallax = 0.0;
            unsigned int count = 0;
            for (int id : ids) {
                if (!_localizer.isRbTargetIdentified(name, id)) continue;
                unsigned int blob0 = 0, blob1 = 0;
                _localizer.getRbIdentifiedTargetPair(name, 0, id, blob0);
                _localizer.getRbIdentifiedTargetPair(name, 1, id, blob1);
                // A body's target id leads to one blob per camera, and the two blobs lead to the
                // couple index under which epipolar error and parallax are stored.
                const unsigned long k = _localizer.getCoupleIdx(blob0, blob1);
                Vector parallax(3);
                _localizer.get3DTargetParallax(k, parallax);
                // Only the error in image 0 enters the body's mean, while the overall mean above
                // takes both images, so the two figures need not agree even for the same couples.
                sumEp += std::fabs(_localizer.getEpipolarError(0, k));
                sumParallax += parallax.length();
                ++count;
            }
            // When none of the body's targets is identified, count is 0 and the means are shown as
            // 0 instead of dividing by zero.
            const double ep = count ? sumEp / count : 0.0;
            const double px = count ? sumParallax / count : 0.0;
            // A body with valid orientation and pose but bit 3 clear is reported as out of Z,
            // still with its rms and means.
            line.right(20, status[3] ? " - Identified" : " - Out Of Z ")
                .right(7, "(rms:")
                .right(6, rms)
                .right(7, " ; ep :")
                .right(6, ep)
                .right(7, " ; px :")
                .right(6, px)
                .put(")");
            if (!status[2]) line.put(" : Out Of Volume ");
        } else {
            line.right(20, " - Not identified").right(7, "(rms:").right(6, rms).put(") ");
            // The reasons add up: a body can show a bad orientation, a bad rms and the volume
            // message on one line. At least one of the first two appears in this branch.
            if (!orientation) line.put(" : Bad orientation");
            if (!pose) line.put(" : Bad Rms ");
            if (!status[2]) line.put(" : Out Of Volume ");
        }
        dslWrite(logger, INFO, line);
    }
}
