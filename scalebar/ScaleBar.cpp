/*
 * Holds one scale bar, with its id, point names, reference distances, cross ratios and target
 * size, and saves it to or restores it from a keyword-based text file. Distances and cross ratios
 * may refer only to known points, so initScaleBar has to come first; it also empties both tables.
 * save refuses names the token reader would misread, and restore rebuilds the bar through the same
 * add methods that callers use, so their checks apply to files too. Calibration, creation and
 * verification details are separate: they come from the setters or from restoreInfo, which reads a
 * French 'key: value' text.
 */
#include "scalebar/ScaleBar.h"

#include <log4cplus/logger.h>
#include <log4cplus/loggingmacros.h>

#include <boost/date_time/gregorian/gregorian_types.hpp>
#include <boost/lexical_cast.hpp>
#include <charconv>
#include <cmath>
#include <fstream>
#include <sstream>

#include "platform/win/SafeSave.h"
#include "scalebar/RodGaugeError.h"

namespace sbc {

namespace {

const char* const kKeywords[] = {
    "BEGIN_SCALEBAR_FILE", "SCALEBAR_ID",  "POINTS_ID",        "REF_DIST",
    "REF_CROSS_RATIO",     "TARGETS_SIZE", "END_SCALEBAR_FILE"};

void logInfo(const std::string& message)
{
    if (g_rodGaugeLogger.isEnabledFor(log4cplus::INFO_LOG_LEVEL))
        g_rodGaugeLogger.forcedLog(log4cplus::INFO_LOG_LEVEL, message, __FILE__, __LINE__);
}

// The shortest text that reads back to the same double.
std::string numberText(double value)
{
    // to_chars ignores the locale, so the decimal mark is a point. The shortest round-trip form of
    // a double takes at most 24 characters, well within the buffer, hence no test of result.ec.
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

// A text that the file's reader takes back as one token: not empty, no
// whitespace, not a keyword.
bool isToken(const std::string& text)
{
    // An empty name would vanish from the file and one with whitespace would be read as two. A
    // point called REF_DIST would end the point list in restore.
    if (text.empty()) return false;
    for (unsigned char c : text)
        if (c == ' ' || (c >= '\t' && c <= '\r')) return false;
    for (const char* keyword : kKeywords)
        if (text == keyword) return false;
    return true;
}

[[noreturn]] void invalidFile()
{
    RODGAUGE_THROW("Invalid ScaleBar file");
}

// Characters below 0x80 stay one byte, the others become two: 0xE9 gives 0xC0 | 3 = 0xC3 and 0x80
// | 0x29 = 0xA9, the pair that restoreInfo searches for in its keys.
std::string latin1ToUtf8(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    for (unsigned char c : text) {
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

bool contains(const std::string& text, const char* word)
{
    return text.find(word) != std::string::npos;
}

int dateField(const std::string& text)
{
    return boost::lexical_cast<int>(text);
}

// Day, month and year: characters 1-2, 4-5 and 7 to the end (05/03/2009).
boost::gregorian::date parseDate(const std::string& value)
{
    // Guarantees at least one character for the year, so substr(6) cannot start past the end. The
    // separators between the fields are not looked at.
    if (value.size() < 7) throw boost::bad_lexical_cast();
    const int day = dateField(value.substr(0, 2));
    const int month = dateField(value.substr(3, 2));
    const int year = dateField(value.substr(6));
    // Tested while still int, because the cast to unsigned short below would wrap: 67545 would
    // become 2009. A two-digit year fails here too, as 05/03/09 gives year 9.
    if (year < 1400 || year > 9999) throw boost::gregorian::bad_year();
    if (month < 1 || month > 12) throw boost::gregorian::bad_month();
    // A coarse bound that keeps the cast valid; the date constructor itself refuses days the month
    // lacks, such as 31/02.
    if (day < 1 || day > 31) throw boost::gregorian::bad_day_of_month();
    return boost::gregorian::date(static_cast<unsigned short>(year),
                                  static_cast<unsigned short>(month),
                                  static_cast<unsigned short>(day));
}

std::string trimmed(const std::string& text)
{
    const auto begin = text.find_first_not_of(" \t");
    if (begin == std::string::npos) return std::string();
    const auto end = text.find_last_not_of(" \t");
    return text.substr(begin, end - begin + 1);
}

}  // namespace

ScaleBar::ScaleBar()
    : _id(new std::string),
      _ptIds(new PtIdColl),
      _refDists(new RefDistColl),
      _crossRatios(new CrossRatioColl)
{
}

ScaleBar::ScaleBar(const ScaleBar& other)
    : _id(new std::string(*other._id)),
      _ptIds(new PtIdColl(*other._ptIds)),
      _refDists(new RefDistColl(*other._refDists)),
      _crossRatios(new CrossRatioColl(*other._crossRatios)),
      _targetsSize(other._targetsSize),
      _calibrationDate(other._calibrationDate),
      _nextCalibrationDate(other._nextCalibrationDate),
      _creationDate(other._creationDate),
      _verificationDate(other._verificationDate),
      _calibrationOrganisation(other._calibrationOrganisation),
      _creator(other._creator),
      _verifier(other._verifier)
{
}

// The clone is complete before this bar changes, so a failure while copying the collections leaves
// it as it was.
ScaleBar& ScaleBar::operator=(const ScaleBar& other)
{
    if (this != &other) {
        ScaleBar copy(other);
        std::swap(_id, copy._id);
        std::swap(_ptIds, copy._ptIds);
        std::swap(_refDists, copy._refDists);
        std::swap(_crossRatios, copy._crossRatios);
        _targetsSize = other._targetsSize;
        _calibrationDate = other._calibrationDate;
        _nextCalibrationDate = other._nextCalibrationDate;
        _creationDate = other._creationDate;
        _verificationDate = other._verificationDate;
        _calibrationOrganisation = other._calibrationOrganisation;
        _creator = other._creator;
        _verifier = other._verifier;
    }
    return *this;
}

ScaleBar::~ScaleBar() = default;

// The distances and cross ratios are emptied because their keys name points of the old list. The
// id is set before the names are checked, so after a throw the bar has the new id and no points.
// Target size, dates and names of people or organisations are kept.
void ScaleBar::initScaleBar(const std::string& id, const PtIdColl& ptIds)
{
    _ptIds->clear();
    _refDists->clear();
    _crossRatios->clear();
    *_id = id;
    for (const std::string& name : ptIds)
        if (name.find(' ') != std::string::npos)
            RODGAUGE_THROW("Invalid point id '" + name + "', no space required");
    *_ptIds = ptIds;
}

void ScaleBar::checkPoints(const Key& key) const
{
    for (const std::string& name : key)
        if (!_ptIds->count(name)) RODGAUGE_THROW("Can't find point " + name + " on scale bar");
}

void ScaleBar::addRefDist(const std::string& pt0, const std::string& pt1, double dist)
{
    // Key holds each name once, so its size drops when a name is repeated. checkPoints runs first,
    // and an unknown point is therefore reported before a repetition.
    const Key key{pt0, pt1};
    checkPoints(key);
    // The file has no form for a key of one name.
    if (key.size() != 2) RODGAUGE_THROW("Invalid reference distance, point " + pt0 + " repeated");
    // Written as a negation so that NaN, for which > is false, is refused as well.
    if (!(dist > 0.0)) RODGAUGE_THROW("Invalid reference distance, should be >0");
    // emplace leaves an existing entry alone, so a second distance for the same pair is an error
    // and the first value stays.
    if (!_refDists->emplace(key, dist).second)
        RODGAUGE_THROW("Can't insert reference distance, already inserted");
}

void ScaleBar::addCrossRatio(const std::string& pt0, const std::string& pt1, const std::string& pt2,
                             const std::string& pt3, double crossRatio)
{
    const Key key{pt0, pt1, pt2, pt3};
    checkPoints(key);
    // Four distinct points are required: A, B, C, A gives a key of three names and is refused.
    if (key.size() != 4) RODGAUGE_THROW("Invalid cross ratio, a point is repeated");
    if (!_crossRatios->emplace(key, crossRatio).second)
        RODGAUGE_THROW("Can't insert cross ratio, already inserted");
}

double ScaleBar::getRefDist(const std::string& pt0, const std::string& pt1) const
{
    const auto it = _refDists->find(Key{pt0, pt1});
    if (it == _refDists->end()) RODGAUGE_THROW("Can't find this reference distance in collection");
    return it->second;
}

double ScaleBar::getCrossRatio(const std::string& pt0, const std::string& pt1,
                               const std::string& pt2, const std::string& pt3) const
{
    const auto it = _crossRatios->find(Key{pt0, pt1, pt2, pt3});
    if (it == _crossRatios->end()) RODGAUGE_THROW("Can't find this cross ratio in collection");
    return it->second;
}

void ScaleBar::setTargetsSize(double size)
{
    if (!(size > 0.0)) RODGAUGE_THROW("Invalid targets size, should be > 0");
    _targetsSize = size;
}

double ScaleBar::getTargetsSize() const
{
    if (!isTargetSizeInit()) RODGAUGE_THROW("Set targets size before use");
    return _targetsSize;
}

void ScaleBar::save(const std::string& fileName) const
{
    logInfo("Saving ScaleBar file " + fileName);
    // Everything written must read back: refuse what the reader would not.
    const std::string refused = "Can't save ScaleBar file " + fileName + ", ";
    if (!isToken(*_id)) RODGAUGE_THROW(refused + "invalid id '" + *_id + "'");
    for (const std::string& name : *_ptIds)
        if (!isToken(name)) RODGAUGE_THROW(refused + "invalid point id '" + name + "'");
    // Stream extraction does not read back the text that to_chars gives for infinity or NaN.
    for (const auto& entry : *_crossRatios)
        if (!std::isfinite(entry.second)) RODGAUGE_THROW(refused + "invalid cross ratio");
    if (!std::isfinite(_targetsSize)) RODGAUGE_THROW(refused + "invalid targets size");

    std::ostringstream os;
    os << "BEGIN_SCALEBAR_FILE\n\nSCALEBAR_ID " << *_id << "\nPOINTS_ID ";
    for (const std::string& name : *_ptIds) os << name << ' ';
    os << "\n\nREF_DIST\n";
    for (const auto& entry : *_refDists) {
        for (const std::string& name : entry.first) os << name << ' ';
        os << numberText(entry.second) << '\n';
    }
    os << "\nREF_CROSS_RATIO\n";
    for (const auto& entry : *_crossRatios) {
        for (const std::string& name : entry.first) os << name << ' ';
        os << numberText(entry.second) << '\n';
    }
    // The field is written directly, as getTargetsSize would throw for a bar whose size was not
    // set.
    os << "\nTARGETS_SIZE " << numberText(_targetsSize) << "\n\nEND_SCALEBAR_FILE\n";
    if (win::safeSave(fileName, os.str()) != win::SaveStatus::Ok)
        RODGAUGE_THROW("Can't create ScaleBar file " + fileName);
    logInfo("Save successful");
}

void ScaleBar::restore(const std::string& fileName)
{
    logInfo("Restoring ScaleBar file " + fileName);
    std::ifstream is(fileName);
    if (!is.good()) RODGAUGE_THROW("Can't restore ScaleBar file " + fileName);
    std::string token;
    if (!(is >> token) || token != "BEGIN_SCALEBAR_FILE")
        RODGAUGE_THROW("file " + fileName + " is not a valid ScaleBar file");
    if (!(is >> token) || token != "SCALEBAR_ID") invalidFile();
    std::string id;
    if (!(is >> id)) invalidFile();
    if (!(is >> token) || token != "POINTS_ID") invalidFile();

    PtIdColl names;
    bool found = false;
    // The list carries no length, so it runs until the next keyword; found tells that from a file
    // that ends too early.
    while (is >> token) {
        if (token == "REF_DIST") {
            found = true;
            break;
        }
        if (!names.insert(token).second)
            RODGAUGE_THROW("Can't insert point " + token + ", already inserted");
    }
    if (!found) invalidFile();
    // Must precede the loops below, since addRefDist and addCrossRatio look the names up. An error
    // before this call leaves the bar unchanged; a later one leaves it with what was read so far.
    initScaleBar(id, names);

    found = false;
    // The first token is either the next keyword or the first name of a group of three, so 'A B
    // 500.5' is one distance. Line breaks have no meaning here. The cross ratios below work alike,
    // in groups of five.
    while (is >> token) {
        if (token == "REF_CROSS_RATIO") {
            found = true;
            break;
        }
        std::string second;
        double dist = 0.0;
        if (!(is >> second >> dist)) invalidFile();
        addRefDist(token, second, dist);
    }
    if (!found) invalidFile();

    found = false;
    while (is >> token) {
        if (token == "TARGETS_SIZE") {
            found = true;
            break;
        }
        std::string p1, p2, p3;
        double ratio = 0.0;
        if (!(is >> p1 >> p2 >> p3 >> ratio)) invalidFile();
        addCrossRatio(token, p1, p2, p3, ratio);
    }
    if (!found) invalidFile();

    // Read straight into the field, without the > 0 test of setTargetsSize, so the file's number
    // is taken as it stands.
    if (!(is >> _targetsSize)) invalidFile();
    if (!(is >> token) || token != "END_SCALEBAR_FILE") invalidFile();
    logInfo("Restore successful");
}

void ScaleBar::saveInfo(const std::string&) const {}

void ScaleBar::restoreInfo(const std::string& fileName)
{
    logInfo("Restoring ScaleBar info file " + fileName);
    // Binary mode leaves the carriage returns of Windows line ends in place, hence their removal
    // below.
    std::ifstream is(fileName, std::ios::binary);
    if (!is.good()) RODGAUGE_THROW("Can't restore ScaleBar info file " + fileName);
    enum Section { None, Calibration, Creation, Verification } section = None;
    std::string raw;
    while (std::getline(is, raw)) {
        if (!raw.empty() && raw.back() == '\r') raw.pop_back();
        // Lines are read into a buffer of 512 characters: a longer one ends
        // the reading.
        if (raw.size() >= 511) break;
        // The conversion comes before the searches because the accented keys below are spelled in
        // UTF-8.
        const std::string line = latin1ToUtf8(raw);
        const auto colon = line.find(':');
        // A line without a colon can only be a heading: it switches the section for the lines
        // after it, and an unknown one leaves the section as it is.
        if (colon == std::string::npos) {
            if (contains(line, "ETALONNAGE"))
                section = Calibration;
            else if (contains(line, "CREATION"))
                section = Creation;
            else if (contains(line, "VERIFICATION"))
                section = Verification;
            continue;
        }
        // The split is at the first colon, so a value may contain further ones.
        const std::string key = line.substr(0, colon);
        const std::string value = trimmed(line.substr(colon + 1));
        // A key without a value leaves the field as it was.
        if (value.empty()) continue;
        switch (section) {
            case Calibration:
                // Keys are matched by a part of their text, case-sensitively. A date that
                // parseDate refuses throws out of the function, and the fields set by earlier
                // lines keep their new values.
                if (contains(key, "Organisme"))
                    _calibrationOrganisation = value;
                else if (contains(key, "Date d'\xC3\xA9talonnage"))
                    _calibrationDate = parseDate(value);
                else if (contains(key, "Prochain \xC3\xA9talonnage"))
                    _nextCalibrationDate = parseDate(value);
                break;
            case Creation:
                // The order counts: a key that holds both 'par' and 'le' is taken as the name, not
                // as the date.
                if (contains(key, "par"))
                    _creator = value;
                else if (contains(key, "le"))
                    _creationDate = parseDate(value);
                break;
            case Verification:
                if (contains(key, "par"))
                    _verifier = value;
                else if (contains(key, "le"))
                    _verificationDate = parseDate(value);
                break;
            case None:
                break;
        }
    }
    logInfo("Restore info successful");
}

// Stores date and organisation together and unchecked. restoreInfo can later replace either one
// alone, since each comes from its own line.
void ScaleBar::setCalibrationDate(const boost::gregorian::date& date,
                                  const std::string& organisation)
{
    _calibrationDate = date;
    _calibrationOrganisation = organisation;
}

void ScaleBar::getCalibrationDate(boost::gregorian::date& date, std::string& organisation)
{
    date = _calibrationDate;
    organisation = _calibrationOrganisation;
}

void ScaleBar::setNextCalibrationDate(const boost::gregorian::date& date)
{
    _nextCalibrationDate = date;
}

void ScaleBar::getNextCalibrationDate(boost::gregorian::date& date)
{
    date = _nextCalibrationDate;
}

void ScaleBar::setCreationDate(const boost::gregorian::date& date, const std::string& creator)
{
    _creationDate = date;
    _creator = creator;
}

void ScaleBar::getCreationDate(boost::gregorian::date& date, std::string& creator)
{
    date = _creationDate;
    creator = _creator;
}

void ScaleBar::setVerificationDate(const boost::gregorian::date& date, const std::string& verifier)
{
    _verificationDate = date;
    _verifier = verifier;
}

void ScaleBar::getVerificationDate(boost::gregorian::date& date, std::string& verifier)
{
    date = _verificationDate;
    verifier = _verifier;
}

}  // namespace sbc
