/*
 * Turns scale bar observations into a semicolon-separated column file and back, and computes
 * counts and residual lists over collections of them. Saving checks the identifiers, renders
 * header and records in memory through operator<<, then hands the whole text to safeSave. Reading
 * goes the other way: readObsColl passes each non-empty line after the first to operator>> and
 * groups the results by pair. Writer and reader share a fixed field order, so a changed column
 * must be changed in kColumns, in operator<< and in the indices of operator>> together.
 */
#include "scalebar/RodGaugeUtils.h"

#include <boost/lexical_cast.hpp>
#include <boost/tokenizer.hpp>
#include <fstream>
#include <iomanip>
#include <istream>
#include <ostream>
#include <sstream>

#include "platform/win/SafeSave.h"
#include "scalebar/RodGaugeError.h"

namespace sbc {

namespace {

struct Column {
    const char* name;
    int width;
};

// The index in this table is the field index used by operator>>: Real Dist is 4, the sub-pixel
// points start at 5, the other image points at 13, the 3D values at 22, and ObsStatus is 41. The
// widths here serve the header; operator<< repeats them as literals.
const Column kColumns[42] = {
    {"ScaleBarId", 30},     {"pt0Id", 10},           {"pt1Id", 10},
    {"poseId", 10},         {"Real Dist", 15},       {"ptSP0Img0u", 15},
    {"ptSP0Img0v", 15},     {"ptSP1Img0u", 15},      {"ptSP1Img0v", 15},
    {"ptSP0Img1u", 15},     {"ptSP0Img1v", 15},      {"ptSP1Img1u", 15},
    {"ptSP1Img1v", 15},     {"pt0Img0u", 15},        {"pt0Img0v", 15},
    {"pt1Img0u", 15},       {"pt1Img0v", 15},        {"pt0Img1u", 15},
    {"pt0Img1v", 15},       {"pt1Img1u", 15},        {"pt1Img1v", 15},
    {"Pt3DStatus", 10},     {"pt3D0X", 15},          {"pt3D0Y", 15},
    {"pt3D0Z", 15},         {"pt3D1X", 15},          {"pt3D1Y", 15},
    {"pt3D1Z", 15},         {"parallax0X", 15},      {"parallax0Y", 15},
    {"parallax0Z", 15},     {"parallax1X", 15},      {"parallax1Y", 15},
    {"parallax1Z", 15},     {"EpiFlag", 10},         {"EpiResPt0Img0/1", 15},
    {"EpiResPt1Img0/1", 15}, {"EpiResPt0Img1/0", 15}, {"EpiResPt1Img1/0", 15},
    {"MetricFlag", 10},     {"MetricRes", 15},       {"ObsStatus", 20},
};

const char* const kInvalidRecord = "Invalid scale bar obs description, can't read";

// setw pads a short value but does not cut a long one: an identifier wider than its column shifts
// the visual layout, while the ';' still ends the field for the parser.
void text(std::ostream& os, const std::string& value, int width)
{
    os << std::left << std::setw(width) << value << ";";
}

// Every number of columns 5 to 41: fixed, 10 decimals, so that what is read
// back does not depend on what the stream wrote before.
void number(std::ostream& os, double value)
{
    os << std::fixed << std::setprecision(10) << std::left << std::setw(15) << value << ";";
}

// Stands for values that are not available. Each field is 15 spaces rather than nothing, because
// the tokenizer in operator>> drops empty tokens: a bare ';;' would shift the later fields and
// change the field count.
void blank(std::ostream& os, int count)
{
    for (int i = 0; i < count; ++i) os << std::right << std::setw(15) << "" << ";";
}

void point(std::ostream& os, const Vector& p)
{
    number(os, p[0]);
    number(os, p[1]);
}

void point3(std::ostream& os, const Vector& p)
{
    for (int i = 0; i < 3; ++i) number(os, p[i]);
}

double toDouble(const std::string& token)
{
    return boost::lexical_cast<double>(token);
}

Vector vec2(const std::vector<std::string>& t, size_t i)
{
    Vector v(2);
    v[0] = toDouble(t[i]);
    v[1] = toDouble(t[i + 1]);
    return v;
}

Vector vec3(const std::vector<std::string>& t, size_t i)
{
    Vector v(3);
    for (int k = 0; k < 3; ++k) v[k] = toDouble(t[i + k]);
    return v;
}

// A ';' would split the field and a line break would split the record when read back. Spaces
// inside an identifier are accepted.
bool writable(const std::string& id)
{
    return id.find_first_of(";\n\r") == std::string::npos;
}

}  // namespace

std::string toString(ScaleBarObs::Status status)
{
    switch (status) {
    case ScaleBarObs::NotDone: return "NotDone";
    case ScaleBarObs::Done: return "Done";
    case ScaleBarObs::Failed: return "Failed";
    }
    RODGAUGE_THROW("Invalid ScaleBarObs Status");
}

std::string toString(ScaleBarObs::ObsStatus status)
{
    switch (status) {
    case ScaleBarObs::Inlier: return "Inlier";
    case ScaleBarObs::FMOutlier: return "FMOutlier";
    case ScaleBarObs::TxOutlier: return "TxOutlier";
    }
    RODGAUGE_THROW("Invalid ScaleBarObs ObsStatus");
}

ScaleBarObs::Status toStatus(const std::string& text)
{
    if (text == "NotDone") return ScaleBarObs::NotDone;
    if (text == "Done") return ScaleBarObs::Done;
    if (text == "Failed") return ScaleBarObs::Failed;
    RODGAUGE_THROW("Invalid ScaleBarObs Status");
}

ScaleBarObs::ObsStatus toObsStatus(const std::string& text)
{
    if (text == "Inlier") return ScaleBarObs::Inlier;
    if (text == "FMOutlier") return ScaleBarObs::FMOutlier;
    if (text == "TxOutlier") return ScaleBarObs::TxOutlier;
    RODGAUGE_THROW("Invalid ScaleBarObs ObsStatus");
}

std::string obsCollHeader()
{
    std::ostringstream os;
    for (const Column& c : kColumns) text(os, c.name, c.width);
    return os.str();
}

// Each group of fields is written whether or not its values exist, which keeps the positions
// constant: 4 texts, 1 distance, 8 + 8 image coordinates, status + 12, status + 4, status + 1 and
// the final status make 42, and the further values follow.
std::ostream& operator<<(std::ostream& os, const ScaleBarObs& obs)
{
    const ScaleBarPairId& id = obs.getScaleBarPairId();
    text(os, id._scaleBarId, 30);
    text(os, id._ptId0, 10);
    text(os, id._ptId1, 10);
    text(os, obs.getPoseId(), 10);
    if (obs.getBoolInitRealDist())
        number(os, obs.getRealDist());
    else
        blank(os, 1);
    if (obs.getBoolInitSPPts2D()) {
        point(os, obs.getSPPt2D0Img0());
        point(os, obs.getSPPt2D1Img0());
        point(os, obs.getSPPt2D0Img1());
        point(os, obs.getSPPt2D1Img1());
    } else {
        blank(os, 8);
    }
    if (obs.getBoolInitPts2D()) {
        point(os, obs.getPt2D0Img0());
        point(os, obs.getPt2D1Img0());
        point(os, obs.getPt2D0Img1());
        point(os, obs.getPt2D1Img1());
    } else {
        blank(os, 8);
    }
    text(os, toString(obs.getPt3DStatus()), 10);
    if (obs.getPt3DStatus() == ScaleBarObs::Done) {
        point3(os, obs.getPt3D0());
        point3(os, obs.getPt3D1());
        point3(os, obs.getParallax0());
        point3(os, obs.getParallax1());
    } else {
        blank(os, 12);
    }
    text(os, toString(obs.getEpipolarStatus()), 10);
    if (obs.getEpipolarStatus() == ScaleBarObs::Done) {
        number(os, obs.getEpipolarResidualsPt0Img0ToImg1());
        number(os, obs.getEpipolarResidualsPt1Img0ToImg1());
        number(os, obs.getEpipolarResidualsPt0Img1ToImg0());
        number(os, obs.getEpipolarResidualsPt1Img1ToImg0());
    } else {
        blank(os, 4);
    }
    text(os, toString(obs.getMetricStatus()), 10);
    if (obs.getMetricStatus() == ScaleBarObs::Done)
        number(os, obs.getMetricResiduals());
    else
        blank(os, 1);
    text(os, toString(obs.getObsStatus()), 20);
    // These fields have no name in the header. They keep two decimals, so 1.239 is written as 1.24
    // and reads back as that. The precision stays set on the stream, which is harmless to number()
    // as it sets its own.
    for (double v : obs.getFurtherValues()) {
        os.setf(std::ios::fixed, std::ios::floatfield);
        os << std::left << std::setprecision(2) << std::setw(10) << v << ";";
    }
    return os;
}

std::istream& operator>>(std::istream& is, ScaleBarObs& obs)
{
    std::string line;
    std::getline(is, line);
    using Tokenizer = boost::tokenizer<boost::char_separator<char>>;
    const boost::char_separator<char> separator(";");
    std::vector<std::string> t;
    // char_separator drops empty tokens by default, so the ';' that ends a record adds no extra
    // field.
    for (const std::string& token : Tokenizer(line, separator)) t.push_back(token);
    // 42 fields are a record without the further values, 48 one with six of them. Once the count
    // is settled, the fixed indices below are valid.
    if (t.size() != 48 && t.size() != 42) RODGAUGE_THROW(kInvalidRecord);
    for (std::string& token : t) {
        const auto last = token.find_last_not_of(' ');
        token.erase(last == std::string::npos ? 0 : last + 1);
    }
    obs.setScaleBarPairId(ScaleBarPairId(t[0], t[1], t[2]));
    obs.setPoseId(t[3]);
    if (!t[4].empty()) obs.setRealDist(toDouble(t[4]));
    // The first coordinate decides for its group of eight, since operator<< writes or blanks the
    // eight together. When it is blank, obs keeps what it held.
    if (!t[5].empty())
        obs.setSP2DPoints(vec2(t, 5), vec2(t, 7), vec2(t, 9), vec2(t, 11));
    if (!t[13].empty())
        obs.set2DPoints(vec2(t, 13), vec2(t, 15), vec2(t, 17), vec2(t, 19));
    obs._pt3DStatus = toStatus(t[21]);
    if (obs._pt3DStatus == ScaleBarObs::Done) {
        obs._pt3D0 = vec3(t, 22);
        obs._pt3D1 = vec3(t, 25);
        obs._parallax0 = vec3(t, 28);
        obs._parallax1 = vec3(t, 31);
    }
    obs._epipolarStatus = toStatus(t[34]);
    if (obs._epipolarStatus == ScaleBarObs::Done) {
        obs._epiPt0Img0ToImg1 = toDouble(t[35]);
        obs._epiPt1Img0ToImg1 = toDouble(t[36]);
        obs._epiPt0Img1ToImg0 = toDouble(t[37]);
        obs._epiPt1Img1ToImg0 = toDouble(t[38]);
    }
    obs._metricStatus = toStatus(t[39]);
    if (obs._metricStatus == ScaleBarObs::Done) obs._metricResidual = toDouble(t[40]);
    obs.setObsStatus(toObsStatus(t[41]));
    std::array<double, 6> further{};
    if (t.size() == 48)
        for (size_t i = 0; i < 6; ++i) further[i] = toDouble(t[42 + i]);
    obs.setFurtherValues(further);
    return is;
}

void saveObsColl(const std::string& fileName, const ScaleBarObsColl& coll)
{
    // All entries are checked before any text is built, so a bad identifier in the last one still
    // leaves an existing file alone.
    for (const auto& entry : coll) {
        const ScaleBarPairId& id = entry.first;
        bool ok = writable(id._scaleBarId) && writable(id._ptId0) && writable(id._ptId1);
        for (const auto& obs : entry.second) ok = ok && writable(obs->getPoseId());
        if (!ok) RODGAUGE_THROW("Invalid scale bar obs identifier, can't write");
    }
    std::ostringstream os;
    os << obsCollHeader() << "\n";
    for (const auto& entry : coll)
        for (const auto& obs : entry.second) os << *obs << "\n";
    if (win::safeSave(fileName, os.str()) != win::SaveStatus::Ok)
        RODGAUGE_THROW("Can't write file " + fileName);
}

void readObsColl(const std::string& fileName, ScaleBarObsColl& coll)
{
    std::ifstream is(fileName);
    if (!is.is_open()) RODGAUGE_THROW("Can't read file " + fileName);
    ScaleBarObsColl read;
    std::string line;
    std::getline(is, line);
    while (is.good()) {
        std::getline(is, line);
        // After the last line break getline yields an empty line and sets the end-of-file flag; it
        // is skipped here and the loop ends. A last record without a line break is still parsed.
        if (line.empty()) continue;
        auto obs = boost::shared_ptr<ScaleBarObs>(new ScaleBarObs);
        std::istringstream ls(line);
        ls >> *obs;
        // Records go under their own pair in file order. An exception from the parser leaves the
        // function before the swap, so coll is untouched.
        read[obs->getScaleBarPairId()].push_back(obs);
    }
    // Reaching the end of the file also stops the loop, so bad() is what tells a read error from a
    // normal end.
    if (is.bad()) RODGAUGE_THROW("Can't read file " + fileName);
    coll.swap(read);
}

unsigned int countNbObs(const ScaleBarObsColl& coll)
{
    unsigned int n = 0;
    for (const auto& entry : coll) n += static_cast<unsigned int>(entry.second.size());
    return n;
}

// The key is a pair of targets, so one bar can own several entries: 3 observations on one pair and
// 2 on another give 5.
unsigned int countNbObs(const ScaleBarObsColl& coll, const std::string& scaleBarId)
{
    unsigned int n = 0;
    for (const auto& entry : coll)
        if (entry.first._scaleBarId == scaleBarId)
            n += static_cast<unsigned int>(entry.second.size());
    return n;
}

unsigned int countNbObsByStatus(const ScaleBarObsVect& obs, ScaleBarObs::ObsStatus status)
{
    unsigned int n = 0;
    for (const auto& o : obs) n += o->getObsStatus() == status;
    return n;
}

unsigned int countNbObsByStatus(const ScaleBarObsColl& coll, ScaleBarObs::ObsStatus status)
{
    unsigned int n = 0;
    for (const auto& entry : coll) n += countNbObsByStatus(entry.second, status);
    return n;
}

unsigned int countNbObsByStatus(const ScaleBarObsColl& coll, const std::string& scaleBarId,
                                ScaleBarObs::ObsStatus status)
{
    unsigned int n = 0;
    for (const auto& entry : coll)
        if (entry.first._scaleBarId == scaleBarId) n += countNbObsByStatus(entry.second, status);
    return n;
}

void unDistObs(const Vector& cam0, const Vector& cam1, ScaleBarObsColl& coll)
{
    for (auto& entry : coll)
        for (auto& obs : entry.second) obs->computeUnDistPts(cam0, cam1);
}

// Four values are appended per accepted observation in a fixed order, so the k-th accepted one,
// counted from 0, fills positions 4k to 4k+3. Two inliers with done residuals and one FMOutlier
// give 8 values. With nothing accepted, residuals becomes a default-constructed Vector.
void getValidEpipolarResiduals(const ScaleBarObsVect& obs, Vector& residuals)
{
    std::vector<double> values;
    for (const auto& o : obs) {
        if (o->getObsStatus() != ScaleBarObs::Inlier ||
            o->getEpipolarStatus() != ScaleBarObs::Done)
            continue;
        values.push_back(o->getEpipolarResidualsPt0Img0ToImg1());
        values.push_back(o->getEpipolarResidualsPt1Img0ToImg1());
        values.push_back(o->getEpipolarResidualsPt0Img1ToImg0());
        values.push_back(o->getEpipolarResidualsPt1Img1ToImg0());
    }
    residuals = values.empty() ? Vector() : toVector(values);
}

void getValidMetricResiduals(const ScaleBarObsVect& obs, Vector& residuals)
{
    std::vector<double> values;
    for (const auto& o : obs)
        if (o->getObsStatus() == ScaleBarObs::Inlier && o->getMetricStatus() == ScaleBarObs::Done)
            values.push_back(o->getMetricResiduals());
    residuals = values.empty() ? Vector() : toVector(values);
}

}  // namespace sbc
