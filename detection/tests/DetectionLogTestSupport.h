/*
 * Rebuilds the text that the engine's two detection logs should hold, so that a test can compare
 * it with what was really logged. statusLines returns (log level, text) pairs for the status log,
 * and dataLines returns semicolon-separated records for the detailed log and the position log.
 * Both query the localizer of an engine whose detection has already run, and take the per-body
 * status bits from the engine's own store through Peek and statusOf. Peek also lets a test trigger
 * the real log operations, so the two outputs can be set side by side. Nothing here changes the
 * engine's results, so the builders can run before or after the real logging of the same frame.
 */
#pragma once

// The detection logs as an independent formatter writes them (printf widths
// and precisions) from the localizer's own answers, and a way into the
// engine's log operations and status store for the tests.

#include <log4cplus/loglevel.h>

#include <cmath>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <list>
#include <string>
#include <utility>
#include <vector>

#include "detection/tests/OmbrelDetectionTestSupport.h"
#include "library/processing/math/Euler.h"

namespace dltest {

using Lines = std::vector<std::pair<int, std::string>>;

// Formats into a fixed buffer, then copies it into the returned string. Text beyond 4095
// characters is cut by vsnprintf. The arguments are not checked against the format, so strings
// must be passed as c_str(). Widths are minimums: 12345678.9 under "%-10.3f" takes 12 characters
// and shifts the columns after it.
inline std::string f(const char* format, ...)
{
    char buffer[4096];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    return buffer;
}

// The engine's protected log operations and status store, through pointers
// to members (the engine itself stays an odtest::Engine).
struct Peek : OmbrelDetection {
    // Naming the member as &Peek::... satisfies the access rule for protected members, and the
    // resulting pointer applies to a plain OmbrelDetection, so no cast is needed. The result is a
    // reference to the live map: a write through it changes the engine's state.
    static std::map<std::string, std::bitset<4>>& status(OmbrelDetection& e)
    {
        return e.*(&Peek::_rbStatus);
    }
    static void logStatus(OmbrelDetection& e, unsigned long frame)
    {
        (e.*(&Peek::logDetectionStatus))(frame);
    }
    static void logData(OmbrelDetection& e, unsigned long frame)
    {
        (e.*(&Peek::logDetailledDetectionInfo))(frame);
    }
    static void writeImages(OmbrelDetection& e, unsigned long frame, grabMaster::GrabParams& gp,
                            const ImageSample& img0, const ImageSample& img1)
    {
        (e.*(&Peek::logImages))(frame, gp, img0, img1);
    }
};

// Uses find rather than operator[], so asking for an unknown body does not insert it into the
// engine's map. Such a body reads as four clear bits, which both log builders treat as not
// identified.
inline std::bitset<4> statusOf(OmbrelDetection& e, const std::string& name)
{
    const auto& m = Peek::status(e);
    const auto it = m.find(name);
    return it == m.end() ? std::bitset<4>() : it->second;
}

inline double length3(const Vector& v)
{
    return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
}

// The status log; debug: the tables too.
inline Lines statusLines(odtest::Engine& e, bool debug)
{
    const int INFO = log4cplus::INFO_LOG_LEVEL, DEBUG = log4cplus::DEBUG_LOG_LEVEL;
    rbL::PoseFinder& L = e.localizer();
    Lines out;
    out.emplace_back(INFO, "Detect" + std::string(60, '_'));
    const unsigned n[2] = {L.getNbBlobs(0), L.getNbBlobs(1)};
    // The label is padded to 20 columns and each count is right aligned in 6, the layout shared by
    // the later count lines.
    out.emplace_back(INFO, f("%-20s%6u%6u", "Nb detected targets", n[0], n[1]));
    const bool model = L.getStatusGaussModel();
    if (debug) {
        // The header starts with "ImgId", five characters, to line up with the "Img 0" that opens
        // each row; the separator and the target id then take five columns each.
        std::string h = "ImgId" + f("%-5s%-5s", " - ", "tgId");
        for (const char* l : {"U", "V", "greyLevel", "size U", "size V", "U Aft Dist", "V Aft Dist",
                              "U SP", "V SP", "U TC", "V TC", "U RC", "V RC", "U BC", "V BC"})
            h += f("%-10s", l);
        out.emplace_back(DEBUG, h);
        for (unsigned char c = 0; c < 2; ++c)
            for (unsigned i = 0; i < n[c]; ++i) {
                // False for every blob when the Gauss model is off, which is why the conditions
                // below test model as well. With the model on, a rejected blob keeps its row, but
                // its distortion and correction columns show the initial values of the vectors.
                const bool valid = model && L.isValidTargetAfterGaussModel(c, i);
                Vector bin(2), size(2), dist(2), sp(2), tc(2), rc(2), bc(2);
                L.get2DTargetAfterBinDetection(c, i, bin);
                L.get2DTargetSize(c, i, size);
                if (!model || valid) {
                    L.get2DTargetAfterDistorsion(c, i, dist);
                    if (model) L.get2DTargetAfterGaussModelSP(c, i, sp);
                    L.get2DTargetTemperatureCorrection(c, i, tc);
                    L.get2DTargetResidualCorrection(c, i, rc);
                }
                // The bias columns need a finished identification on top of the condition above;
                // before that they print the initial values.
                if (L.isIdentificationDone() && (valid || !model))
                    L.get2DTargetBiasCorrection(c, i, bc);
                std::string row = f("Img %d%-5s%-5u", c, " - ", i);
                for (double v :
                     {bin[0], bin[1], L.getBlobMaxGreyLevel(c, i), size[0], size[1], dist[0],
                      dist[1], sp[0], sp[1], tc[0], tc[1], rc[0], rc[1], bc[0], bc[1]})
                    row += f("%-10.3f", v);
                out.emplace_back(DEBUG, row);
            }
    }
    if (model) {
        // With the model on, a second count and table follow. The blob index is kept rather than
        // renumbered: if blobs 0 and 2 of three are valid, the rows carry 0 and 2. An image with a
        // valid count of zero is skipped without asking about its blobs.
        const unsigned m[2] = {L.getNbValidTargetsGauss(0), L.getNbValidTargetsGauss(1)};
        out.emplace_back(INFO, f("%-20s%6u%6u", "Nb localized targets", m[0], m[1]));
        for (unsigned char c = 0; debug && c < 2; ++c)
            for (unsigned i = 0; m[c] != 0 && i < n[c]; ++i)
                if (L.isValidTargetAfterGaussModel(c, i)) {
                    Vector d(2);
                    L.get2DTargetAfterDistorsion(c, i, d);
                    out.emplace_back(DEBUG,
                                     f("Img %d%-5s%-5u%-10.3f%-10.3f", c, " - ", i, d[0], d[1]));
                }
    }
    const unsigned p = L.getNb2DTargetsCouples();
    // Stays 0 when there is no pair, so the summary line prints 0.000 and no division by zero
    // takes place.
    double ep = 0;
    if (p > 0) {
        if (debug)
            out.emplace_back(DEBUG, f("%-10s%-10s%-10s%-10s%-10s%-10s%-10s%-10s", "im0Id2D", "U0",
                                      "V0", "ep.err", "im1Id2D", "U1", "V1", "ep.err"));
        double sum = 0;
        for (unsigned k = 0; k < p; ++k) {
            const Vector p0 = L.getPairedTarget2D(0, k), p1 = L.getPairedTarget2D(1, k);
            // The errors are signed; without the absolute value, opposite signs would cancel in
            // the mean.
            const double e0 = std::fabs(L.getEpipolarError(0, k));
            const double e1 = std::fabs(L.getEpipolarError(1, k));
            if (debug)
                out.emplace_back(DEBUG, f("%-10u%-10.3f%-10.3f%-10.3f%-10u%-10.3f%-10.3f%-10.3f",
                                          L.getCorrespBlobIdx(k, 0), p0[0], p0[1], e0,
                                          L.getCorrespBlobIdx(k, 1), p1[0], p1[1], e1));
            sum += e0 + e1;
        }
        // Each pair adds two errors, one per image, hence 2 * p: a single pair with 0.2 and 0.4
        // gives 0.3.
        ep = sum / (2 * p);
    }
    out.emplace_back(INFO, f("%-20s%6u%14s%6.3f)", "Nb paired targets", p, "( ep :", ep));
    const unsigned t = L.getNbTargetsTriangulation();
    double px = 0;
    if (t > 0) {
        if (debug)
            out.emplace_back(DEBUG, f("%-10s%-10s%-10s%-10s%-10s%-10s", "im0Id2D", "im1Id2D", "x",
                                      "y", "z", "parallax"));
        double sum = 0;
        // Runs over the pairs, not over t, because the 3D getters take the pair index and a pair
        // may lack a 3D point. The mean below divides by t, so it relies on t being the number of
        // pairs accepted here.
        for (unsigned k = 0; k < p; ++k)
            if (L.isTargetsCoupleTriangulated(k)) {
                Vector x(3), g(3);
                L.get3DTargetPosition(k, x);
                L.get3DTargetParallax(k, g);
                if (debug)
                    out.emplace_back(DEBUG, f("%-10u%-10u%-10.3f%-10.3f%-10.3f%-10.3f",
                                              L.getCorrespBlobIdx(k, 0), L.getCorrespBlobIdx(k, 1),
                                              x[0], x[1], x[2], length3(g)));
                sum += length3(g);
            }
        px = sum / t;
    }
    out.emplace_back(INFO, f("%-20s%6u%14s%6.3f)", "Nb triangltd targets", t, "( px :", px));

    std::vector<boost::shared_ptr<Rb::Stiffset>> bodies;
    L.getRigidBodies(bodies);
    for (const auto& body : bodies) {
        const std::string& name = body->getId();
        // As read in this file, bit 0 means identified, bit 1 rms accepted, bit 2 inside the
        // volume and bit 3 inside the Z limits.
        const std::bitset<4> s = statusOf(e, name);
        std::string line = f("Ref   Id %15s", name.c_str());
        // With bit 0 clear the other bits and the localizer's rms are not consulted; the word
        // "none" takes the place of the number.
        if (!s[0]) {
            line += f("%20s%7s%6s) ", " - Not identified", "(rms:", "none") +
                    " : Targets not all detected";
        } else {
            // Orientation and pose validity come from the localizer here, not from status bit 1,
            // which dataLines uses for its rms label.
            const bool o = L.isRbOrientationValid(name), pose = L.isRbPoseValid(name);
            double rms = 0;
            L.getRbRms(name, rms);
            if (o && pose) {
                std::list<int> ids;
                body->getTargetsList(ids);
                double a = 0, q = 0;
                int count = 0;
                for (int id : ids)
                    if (L.isRbTargetIdentified(name, id)) {
                        unsigned b0 = 0, b1 = 0;
                        L.getRbIdentifiedTargetPair(name, 0, id, b0);
                        L.getRbIdentifiedTargetPair(name, 1, id, b1);
                        // Epipolar error and parallax are stored per pair, while identification
                        // yields a blob index per image, so the two blobs must first be turned
                        // back into their pair index.
                        const unsigned long k = L.getCoupleIdx(b0, b1);
                        Vector g(3);
                        L.get3DTargetParallax(k, g);
                        // The body's ep averages image 0's error alone, unlike the global ep
                        // above, which averages both images.
                        a += std::fabs(L.getEpipolarError(0, k));
                        q += length3(g);
                        ++count;
                    }
                if (count) {
                    a /= count;
                    q /= count;
                }
                // Bit 3 picks the wording and bit 2 adds a suffix, so a body can read "Identified"
                // and still end in "Out Of Volume".
                line += f("%20s%7s%6.3f%7s%6.3f%7s%6.3f)", s[3] ? " - Identified" : " - Out Of Z ",
                          "(rms:", rms, " ; ep :", a, " ; px :", q);
                if (!s[2]) line += " : Out Of Volume ";
            } else {
                // The reasons add up here: a body failing orientation, rms and volume gets the
                // three suffixes in that order.
                line += f("%20s%7s%6.3f) ", " - Not identified", "(rms:", rms);
                if (!o) line += " : Bad orientation";
                if (!pose) line += " : Bad Rms ";
                if (!s[2]) line += " : Out Of Volume ";
            }
        }
        out.emplace_back(INFO, line);
    }
    return out;
}

// For an identified body, data holds one record per target followed by the body's summary, and
// positions one row per target. A body that is not identified adds a lone summary to data and
// nothing to positions.
struct DataLines {
    std::vector<std::string> data, positions;
};

// The detailed log of a frame stamp; withPositions: the position logger is on.
inline DataLines dataLines(odtest::Engine& e, unsigned long frame, bool withPositions = true)
{
    rbL::PoseFinder& L = e.localizer();
    DataLines out;
    const double T[2] = {e.getTC(CamIdx0)->temperature(), e.getTC(CamIdx1)->temperature()};
    // The stamp is cut to 32 bits and read as signed, so frame 4294967295 prints as -1.
    const std::int32_t stamp = static_cast<std::int32_t>(static_cast<std::uint32_t>(frame));
    const std::string head = f("%-15d;%-15s;%-15s;", stamp, "", "Detect");
    // Blank fields that keep later columns in place: empties(15, 2) is two runs of 15 spaces, each
    // closed by a semicolon, 32 characters in total.
    const auto empties = [](int width, int count) {
        std::string s;
        for (int i = 0; i < count; ++i) s += f("%-*s;", width, "");
        return s;
    };
    std::vector<boost::shared_ptr<Rb::Stiffset>> bodies;
    L.getRigidBodies(bodies);
    for (const auto& body : bodies) {
        const std::string& name = body->getId();
        const std::bitset<4> s = statusOf(e, name);
        const bool o = L.isRbOrientationValid(name);
        std::string summary = head + f("%-30s;%-15s;", name.c_str(), "All");
        // This branch must yield as many fields as the full summary below, 44 after the "All"
        // column. The ten zeros stand in for the box centre, parallax, residual and angles, and
        // the seven blanks for rms and the six pose values.
        if (!s[0]) {
            summary += f("%-16s;", "Not Identified") + empties(15, 2) + f("%-15.3f;", 0.0) +
                       empties(15, 2) + f("%-15.3f;", 0.0);
            for (int c = 0; c < 2; ++c) {
                summary += empties(15, 2);
                for (int k = 0; k < 6; ++k) summary += f("%-15.3f;", 0.0);
            }
            summary += f("%-15.3f;%-15.3f;%-6.2f;%-6.2f;", 0.0, 0.0, T[0], T[1]);
            for (int k = 0; k < 10; ++k) summary += f("%-15.3f;", 0.0);
            out.data.push_back(summary + empties(15, 7));
            continue;
        }
        double rms = 0;
        L.getRbRms(name, rms);
        MatrixTH pose;
        L.getRbPose(name, pose);
        std::list<int> ids;
        body->getTargetsList(ids);
        // Sums: grey 0, grey 1, image 0 TC RC BC (u, v), image 1 the same,
        // ep 0, ep 1, parallax, residual x y z, its length.
        double sums[21] = {};
        double lo[3], hi[3], largest[2] = {0, 0};
        // The bounds start inverted so that the first identified target sets both.
        for (int r = 0; r < 3; ++r) {
            lo[r] = std::numeric_limits<double>::max();
            hi[r] = -std::numeric_limits<double>::max();
        }
        unsigned count = 0;
        for (int id : ids) {
            std::string rec = head + f("%-30s;%-15d;", name.c_str(), id);
            // A body can be identified while one of its targets is not. The record then has 38
            // blank fields (1 + 24 + 2 + 11), as many as the filled record below, and the target
            // still gets a positions row.
            if (!L.isRbTargetIdentified(name, id)) {
                out.data.push_back(rec + empties(16, 1) + empties(15, 24) + empties(6, 2) +
                                   empties(15, 11));
                if (withPositions)
                    out.positions.push_back(f(";%-15s;%-15d;", name.c_str(), id) + empties(15, 3));
                continue;
            }
            unsigned b[2];
            L.getRbIdentifiedTargetPair(name, 0, id, b[0]);
            L.getRbIdentifiedTargetPair(name, 1, id, b[1]);
            const unsigned long k = L.getCoupleIdx(b[0], b[1]);
            rec += f("%-16s;", "Identified");
            double grey[2];
            for (unsigned char c = 0; c < 2; ++c) {
                // Two kinds of index are in play: the paired point, the epipolar errors and the 3D
                // values go by pair index k, whereas the grey level and the corrections go by blob
                // index b[c].
                const Vector p = L.getPairedTarget2D(c, k);
                grey[c] = L.getBlobMaxGreyLevel(c, b[c]);
                rec += f("%-15.3f;%-15.3f;%-15.0f;", p[0], p[1], grey[c]);
            }
            double corrected[2][6];
            for (unsigned char c = 0; c < 2; ++c) {
                Vector v[4] = {Vector(2), Vector(2), Vector(2), Vector(2)};
                if (L.getStatusGaussModel()) L.get2DTargetAfterGaussModelSP(c, b[c], v[0]);
                L.get2DTargetTemperatureCorrection(c, b[c], v[1]);
                L.get2DTargetResidualCorrection(c, b[c], v[2]);
                L.get2DTargetBiasCorrection(c, b[c], v[3]);
                for (int j = 0; j < 4; ++j) rec += f("%-15.3f;%-15.3f;", v[j][0], v[j][1]);
                // Drops v[0], the SP point: it is printed per target but not averaged, and the
                // summary leaves its two columns blank.
                for (int j = 0; j < 3; ++j) {
                    corrected[c][2 * j] = v[j + 1][0];
                    corrected[c][2 * j + 1] = v[j + 1][1];
                }
            }
            const double e0 = std::fabs(L.getEpipolarError(0, k));
            const double e1 = std::fabs(L.getEpipolarError(1, k));
            Vector x(3), g(3);
            L.get3DTargetPosition(k, x);
            L.get3DTargetParallax(k, g);
            Vector nominal(3);
            body->getTargetPosition(id, nominal[0], nominal[1], nominal[2]);
            // The residual is the measured point minus the body's nominal point placed by the
            // found pose, so a measured x of 10.2 against a placed 10.0 gives 0.2.
            const Vector placed = probescene::moved(pose, nominal);
            Vector residual(3);
            for (int r = 0; r < 3; ++r) residual[r] = x[r] - placed[r];
            // 180 is what gets printed, and what enters the maximum, if the getter leaves the
            // angle untouched.
            double angle[2] = {180.0, 180.0};
            L.getRbAngleNormalAxis(name, 0, id, angle[0]);
            L.getRbAngleNormalAxis(name, 1, id, angle[1]);
            rec += f("%-15.3f;%-15.3f;%-6.2f;%-6.2f;", e0, e1, T[0], T[1]);
            rec += f("%-15.3f;%-15.3f;%-15.3f;%-15.3f;", x[0], x[1], x[2], length3(g));
            rec += f("%-15.3f;%-15.3f;%-15.3f;%-15.3f;", residual[0], residual[1], residual[2],
                     length3(residual));
            rec += f("%-15.3f;%-15.3f;%-15.3f;", angle[0], angle[1], rms);
            out.data.push_back(rec);
            if (withPositions)
                out.positions.push_back(
                    f(";%-15s;%-15d;%15.3f;%15.3f;%15.3f;", name.c_str(), id, x[0], x[1], x[2]));

            // The order must match the layout of sums, since the summary reads it by position:
            // image c starts at 2 + 6 * c, so image 1's RC u is 2 + 6 + 2 = 10.
            const double add[21] = {grey[0],
                                    grey[1],
                                    corrected[0][0],
                                    corrected[0][1],
                                    corrected[0][2],
                                    corrected[0][3],
                                    corrected[0][4],
                                    corrected[0][5],
                                    corrected[1][0],
                                    corrected[1][1],
                                    corrected[1][2],
                                    corrected[1][3],
                                    corrected[1][4],
                                    corrected[1][5],
                                    e0,
                                    e1,
                                    length3(g),
                                    residual[0],
                                    residual[1],
                                    residual[2],
                                    length3(residual)};
            for (int j = 0; j < 21; ++j) sums[j] += add[j];
            ++count;
            for (int r = 0; r < 3; ++r) {
                lo[r] = std::min(lo[r], x[r]);
                hi[r] = std::max(hi[r], x[r]);
            }
            for (int a = 0; a < 2; ++a) largest[a] = std::max(largest[a], angle[a]);
        }
        // Turns the sums into means. With no identified target they stay zero.
        if (count > 0)
            for (double& v : sums) v *= 1.0 / count;
        // Gives one reason, the first that fails in this order, where statusLines can list
        // several: a body outside both the Z limits and the volume reads "Out Of Z Limits".
        const char* label = !o      ? "Bad Orientation"
                            : !s[1] ? "Bad Rms"
                            : !s[3] ? "Out Of Z Limits"
                            : !s[2] ? "Out Of Volume"
                                    : "Identified";
        summary += f("%-16s;", label) + empties(15, 2) + f("%-15.3f;", sums[0]) + empties(15, 2) +
                   f("%-15.3f;", sums[1]);
        for (int c = 0; c < 2; ++c) {
            summary += empties(15, 2);
            for (int j = 0; j < 6; ++j) summary += f("%-15.3f;", sums[2 + 6 * c + j]);
        }
        summary += f("%-15.3f;%-15.3f;%-6.2f;%-6.2f;", sums[14], sums[15], T[0], T[1]);
        // The centre of the bounding box, not the mean position: x values 0, 1 and 5 give 2.5
        // rather than 2. With no identified target the two inverted bounds cancel and print 0.000.
        for (int r = 0; r < 3; ++r) summary += f("%-15.3f;", (lo[r] + hi[r]) / 2);
        for (int j = 16; j < 21; ++j) summary += f("%-15.3f;", sums[j]);
        // The angles are the largest over the identified targets, not means.
        summary += f("%-15.3f;%-15.3f;%-15.3f;", largest[0], largest[1], rms);
        const Euler euler = pose.getEuler();
        const Vector t = pose.getVectorPos();
        summary += f("%-15.6f;%-15.6f;%-15.6f;%-15.3f;%-15.3f;%-15.3f;", euler.getRoulis(),
                     euler.getTangage(), euler.getLacet(), t[0], t[1], t[2]);
        out.data.push_back(summary);
    }
    return out;
}

}  // namespace dltest
