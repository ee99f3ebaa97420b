/*
 * Keeps the tip diameters and, for each probe address, one calibration record per tip, and stores
 * both in a text file. Adding or deleting a tip and adding a probe update both collections, so
 * each probe has a record for each listed tip; the file therefore gives no separate record count
 * per probe. save writes lines through keyLine, and readFile takes them back by position through
 * TipsLines, without comparing key names. A change to the order or number of lines in one must be
 * made in the other.
 */
#include "frame/ProbeTipsDataBase.h"

#include <cerrno>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <vector>

#include "frame/BackboneLogger.h"
#include "platform/win/SafeSave.h"

// A macro, not a function, so that __LINE__ gives the line of the failed check.
#define PTDB_THROW(message) BACKBONE_THROW("ProbeTipsDataBase", message)

namespace {

// Longest line of the file, key and value included, without its line break.
constexpr std::size_t kMaxTipsLine = 511;
// "tip id: " takes the rest of a line.
constexpr std::size_t kMaxTipIdLength = 503;

const char* const kInvalidTipId = "invalid tip id";
// The reader skips separator lines by count and does not compare their text.
const std::string kStars(62, '*');
const std::string kHyphens(62, '-');

bool isTipsBlank(char c)
{
    return c == ' ' || c == '\t';
}

bool hasNonBlank(const std::string& text)
{
    for (const char c : text)
        if (!isTipsBlank(c)) return true;
    return false;
}

// An id that the file gives back as it was written: one line's worth, no
// line break or NUL (the writer stops at NUL), something besides blanks.
bool isStorableTipId(const std::string& tipId)
{
    // The 503 characters allowed plus the 8 of "tip id: " make the 511 that TipsLines::next
    // accepts. The explicit length 3 keeps the NUL in the searched set, where a plain literal
    // would end at it.
    return tipId.size() <= kMaxTipIdLength &&
           tipId.find_first_of(std::string("\r\n\0", 3)) == std::string::npos && hasNonBlank(tipId);
}

ProbeTipsDataBase::StProbeTip newRecord()
{
    return ProbeTipsDataBase::StProbeTip{0.0, 0.0, 0.0, 0.0, 0.0, 0.0, false};
}

// One line formatted as "%s: %d", "%s: %s" or "%s: %.5f".
std::string keyLine(const char* key, const char* format, ...) __attribute__((format(printf, 2, 3)));
std::string keyLine(const char* key, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    va_list again;
    // Arguments are walked twice, once to measure and once to print. The first vsnprintf uses up
    // its va_list, so the second needs this copy.
    va_copy(again, args);
    const int n = std::vsnprintf(nullptr, 0, format, args);
    va_end(args);
    // A formatting error gives a negative n and leaves the value empty.
    std::string value(n > 0 ? std::size_t(n) : 0u, '\0');
    // The extra 1 is for the closing NUL, which falls on the string's own terminator.
    if (n > 0) std::vsnprintf(&value[0], value.size() + 1, format, again);
    va_end(again);
    return std::string(key) + ": " + value + "\n";
}

// The lines of the file in order, read positionally. A line longer than the
// file allows, or reading past the last one, fails.
class TipsLines {
public:
    // Cuts at each line feed and drops one carriage return before it, so both kinds of line ending
    // read alike. A last line without a break still counts, and a final break adds no empty line.
    explicit TipsLines(const std::string& bytes)
    {
        std::size_t begin = 0;
        while (begin < bytes.size()) {
            std::size_t end = bytes.find('\n', begin);
            if (end == std::string::npos) end = bytes.size();
            std::string line = bytes.substr(begin, end - begin);
            if (!line.empty() && line.back() == '\r') line.pop_back();
            _lines.push_back(std::move(line));
            begin = end + 1;
        }
    }

    bool skip(int count)
    {
        std::string ignored;
        for (int k = 0; k < count; ++k)
            if (!next(ignored)) return false;
        return true;
    }
    bool next(std::string& line)
    {
        // The length is tested when a line is reached, so whatever follows the last line needed
        // has no effect on the result.
        if (_next >= _lines.size() || _lines[_next].size() > kMaxTipsLine) return false;
        line = _lines[_next++];
        return true;
    }
    // What follows the key and its colon on the next line.
    bool value(const char* key, std::string& rest)
    {
        std::string line;
        // Only the length of the key matters: for "nb tips: 3" the 7 characters of the key and the
        // colon are cut, leaving " 3".
        const std::size_t skipped = std::char_traits<char>::length(key) + 1;
        if (!next(line) || line.size() < skipped) return false;
        rest = line.substr(skipped);
        return true;
    }
    bool integer(const char* key, long& out)
    {
        std::string rest;
        if (!value(key, rest)) return false;
        const char* begin = rest.c_str();
        char* end = nullptr;
        errno = 0;
        out = std::strtol(begin, &end, 10);
        // Fails when there are no digits, when long overflows, or when the value does not fit an
        // int, as long may be wider. Text after the digits is ignored.
        return end != begin && errno != ERANGE && out >= INT_MIN && out <= INT_MAX;
    }
    bool real(const char* key, double& out)
    {
        std::string rest;
        if (!value(key, rest)) return false;
        const char* begin = rest.c_str();
        char* end = nullptr;
        out = std::strtod(begin, &end);
        // Only a missing number fails; text after it is ignored.
        return end != begin;
    }
    // The text after the key, the colon and one blank, to the end of the line.
    bool tipId(std::string& out)
    {
        std::string rest;
        // The blank test also guarantees that rest is not empty, which substr(1) needs.
        if (!value("tip id", rest) || !hasNonBlank(rest)) return false;
        // Just one character goes, so blanks belonging to the id survive: "tip id:  A" gives " A".
        out = rest.substr(1);
        return !out.empty();
    }
    bool word(const char* key, std::string& out)
    {
        std::string rest;
        if (!value(key, rest)) return false;
        std::size_t begin = 0;
        while (begin < rest.size() && isTipsBlank(rest[begin])) ++begin;
        std::size_t end = begin;
        while (end < rest.size() && !isTipsBlank(rest[end])) ++end;
        // Ends at the first blank after the word; a value of blanks alone gives an empty word and
        // fails.
        out = rest.substr(begin, end - begin);
        return !out.empty();
    }

private:
    std::vector<std::string> _lines;
    std::size_t _next = 0;
};

}  // namespace

ProbeTipsDataBase::ProbeTipsDataBase() : _tips(new Tips), _probes(new Probes) {}

ProbeTipsDataBase::ProbeTipsDataBase(ProbeTipsDataBase& other)
{
    // Takes the collections over instead of copying them, hence the non-const parameter. The call
    // is made for its check: it raises an error if other has no collections to give.
    other.tips();
    _tips = std::move(other._tips);
    _probes = std::move(other._probes);
}

ProbeTipsDataBase& ProbeTipsDataBase::operator=(ProbeTipsDataBase& other)
{
    if (&other == this) return *this;
    // Checked before anything moves, so a failed assignment leaves this object's own collections
    // in place.
    other.tips();
    _tips = std::move(other._tips);
    _probes = std::move(other._probes);
    return *this;
}

ProbeTipsDataBase::~ProbeTipsDataBase() = default;

ProbeTipsDataBase::Tips& ProbeTipsDataBase::tips() const
{
    // The other methods reach the collections through here or through probes(), so an object whose
    // collections were taken over raises an error instead of using a null pointer.
    if (!_tips || !_probes) PTDB_THROW("ProbeTipsDataBase has no collections");
    return *_tips;
}

ProbeTipsDataBase::Probes& ProbeTipsDataBase::probes() const
{
    // Called for its check, which covers both pointers.
    tips();
    return *_probes;
}

int ProbeTipsDataBase::getNbTips() const
{
    return static_cast<int>(tips().size());
}

int ProbeTipsDataBase::getNbProbes() const
{
    return static_cast<int>(probes().size());
}

void ProbeTipsDataBase::insertTip(const std::string& tipId, double diameter)
{
    Tips& t = tips();
    if (t.count(tipId)) PTDB_THROW("tip already exists in database");
    // Refuses an id that would not read back unchanged, before either collection is touched.
    if (!isStorableTipId(tipId)) PTDB_THROW(kInvalidTipId);
    t.emplace(tipId, diameter);
    // Gives each known probe a zero record for the new tip, so getProbeTip finds each pair of
    // probe and tip.
    for (auto& probe : probes()) probe.second.emplace(tipId, newRecord());
}

void ProbeTipsDataBase::delTip(const std::string& tipId)
{
    Tips& t = tips();
    if (!t.count(tipId)) PTDB_THROW("tip does not exists in database");
    // Records must go along with the tip: a leftover would make save write more records per probe
    // than "nb tips" announces, and readFile would lose its place.
    for (auto& probe : probes()) probe.second.erase(tipId);
    t.erase(tipId);
}

void ProbeTipsDataBase::setTipDiameter(const std::string& tipId, double diameter)
{
    const auto found = tips().find(tipId);
    if (found == tips().end()) PTDB_THROW(kInvalidTipId);
    found->second = diameter;
    // A new diameter voids earlier calibrations: centre, direction and flag go back to zero for
    // this tip on each probe, even if the value is the same as before.
    for (auto& probe : probes()) probe.second[tipId] = newRecord();
}

double ProbeTipsDataBase::getTipDiameter(const std::string& tipId) const
{
    const auto found = tips().find(tipId);
    if (found == tips().end()) PTDB_THROW(kInvalidTipId);
    return found->second;
}

bool ProbeTipsDataBase::isTipValid(const std::string& tipId) const
{
    return tips().count(tipId) != 0;
}

bool ProbeTipsDataBase::isProbeValid(unsigned char address) const
{
    return probes().count(address) != 0;
}

void ProbeTipsDataBase::insertProbe(unsigned char address)
{
    Probes& p = probes();
    if (p.count(address)) PTDB_THROW("probe already exists in database");
    ProbeRecords records;
    // Counterpart of the loop in insertTip: a new probe starts with a zero record for each tip
    // already listed.
    for (const auto& tip : tips()) records.emplace(tip.first, newRecord());
    p.emplace(address, std::move(records));
}

void ProbeTipsDataBase::getListTips(std::list<std::string>& tipIds) const
{
    const Tips& t = tips();
    // Cleared only after tips() has passed its check, so an error leaves the caller's list as it
    // was.
    tipIds.clear();
    for (const auto& tip : t) tipIds.push_back(tip.first);
}

void ProbeTipsDataBase::getListProbes(std::list<unsigned char>& addresses) const
{
    const Probes& p = probes();
    addresses.clear();
    for (const auto& probe : p) addresses.push_back(probe.first);
}

ProbeTipsDataBase::StProbeTip& ProbeTipsDataBase::getProbeTip(unsigned char address,
                                                              const std::string& tipId)
{
    // The probe is looked up before the tip, so the message tells which of the two is unknown. The
    // result refers to the stored record: writing to it changes the database, and it must not be
    // used after delTip for that tip, clear or restore.
    const auto probe = probes().find(address);
    if (probe == probes().end()) PTDB_THROW("invalid probe logical address");
    const auto record = probe->second.find(tipId);
    if (record == probe->second.end()) PTDB_THROW(kInvalidTipId);
    return record->second;
}

const ProbeTipsDataBase::StProbeTip& ProbeTipsDataBase::getProbeTip(unsigned char address,
                                                                    const std::string& tipId) const
{
    // The cast only lets both overloads share one lookup, which changes nothing; the record goes
    // out as const again.
    return const_cast<ProbeTipsDataBase*>(this)->getProbeTip(address, tipId);
}

void ProbeTipsDataBase::setTipCenterCoords(unsigned char address, const std::string& tipId,
                                           double x, double y, double z)
{
    StProbeTip& r = getProbeTip(address, tipId);
    r.x = x;
    r.y = y;
    r.z = z;
}

void ProbeTipsDataBase::setTipDir(unsigned char address, const std::string& tipId, double i,
                                  double j, double k)
{
    StProbeTip& r = getProbeTip(address, tipId);
    r.i = i;
    r.j = j;
    r.k = k;
}

void ProbeTipsDataBase::setTipCalibrated(unsigned char address, const std::string& tipId,
                                         bool calibrated)
{
    getProbeTip(address, tipId).calibrated = calibrated;
}

bool ProbeTipsDataBase::isTipCalibrated(unsigned char address, const std::string& tipId) const
{
    // Judged by the stored values, not by the calibrated flag. Centre and direction each need a
    // nonzero component: centre (0, 0, 12.5) with direction (0, 0, 1) counts, with direction (0,
    // 0, 0) it does not.
    const StProbeTip& r = getProbeTip(address, tipId);
    const bool noCentre = r.x == 0.0 && r.y == 0.0 && r.z == 0.0;
    const bool noDirection = r.i == 0.0 && r.j == 0.0 && r.k == 0.0;
    return !noCentre && !noDirection;
}

bool ProbeTipsDataBase::getCenterTipCoords(unsigned char address, const std::string& tipId,
                                           double& x, double& y, double& z) const
{
    const StProbeTip& r = getProbeTip(address, tipId);
    x = r.x;
    y = r.y;
    z = r.z;
    // The coordinates are handed out even when the flag is false, so the caller has to look at the
    // result before using them.
    return r.calibrated;
}

bool ProbeTipsDataBase::getTipDir(unsigned char address, const std::string& tipId, double& i,
                                  double& j, double& k) const
{
    const StProbeTip& r = getProbeTip(address, tipId);
    i = r.i;
    j = r.j;
    k = r.k;
    return r.calibrated;
}

void ProbeTipsDataBase::clear()
{
    tips().clear();
    probes().clear();
}

void ProbeTipsDataBase::save(const std::string& path) const
{
    const Tips& t = tips();
    const Probes& p = probes();
    std::string text;
    text += kStars + "\n* tips collection:\n" + kStars + "\n";
    text += keyLine("nb tips", "%d", static_cast<int>(t.size()));
    for (const auto& tip : t) {
        text += kHyphens + "\n";
        text += keyLine("tip id", "%s", tip.first.c_str());
        // Five decimals are kept, so 0.123456 comes back as 0.12346 after a restore.
        text += keyLine("tip diameter", "%.5f", tip.second);
    }
    // This empty line and the three heading lines after it are the four that readFile skips before
    // "nb probes".
    text += "\n";
    text += kStars + "\n* probes collection:\n" + kStars + "\n";
    text += keyLine("nb probes", "%d", static_cast<int>(p.size()));
    for (const auto& probe : p) {
        text += kHyphens + "\n";
        text += keyLine("probe logical address", "%d", static_cast<int>(probe.first));
        // Records follow each other without a separator; only the probe itself starts with a
        // hyphen line, which readFile skips once per probe.
        for (const auto& record : probe.second) {
            const StProbeTip& r = record.second;
            text += keyLine("tip id", "%s", record.first.c_str());
            text += keyLine("tip calibrated", "%s", r.calibrated ? "true" : "false");
            text += keyLine("tip x", "%.5f", r.x);
            text += keyLine("tip y", "%.5f", r.y);
            text += keyLine("tip z", "%.5f", r.z);
            text += keyLine("tip i", "%.5f", r.i);
            text += keyLine("tip j", "%.5f", r.j);
            text += keyLine("tip k", "%.5f", r.k);
        }
    }
    win::safeSave(path, text);  // a file that cannot be written is not reported
}

bool ProbeTipsDataBase::restore(const std::string& path)
{
    clear();
    if (readFile(path)) return true;
    // readFile fills the collections as it goes, so a false result may leave part of a file in
    // them.
    clear();
    return false;
}

bool ProbeTipsDataBase::readFile(const std::string& path)
{
    std::ifstream is(path, std::ios::binary);
    if (!is) return false;
    // Opened as binary and read whole, so carriage returns arrive unchanged and TipsLines removes
    // them.
    const std::string bytes((std::istreambuf_iterator<char>(is)), std::istreambuf_iterator<char>());
    if (is.bad()) return false;
    TipsLines lines(bytes);

    Tips& t = tips();
    long nbTips = 0;
    if (!lines.skip(3) || !lines.integer("nb tips", nbTips) || nbTips < 0) return false;
    for (long n = 0; n < nbTips; ++n) {
        std::string tipId;
        double diameter = 0.0;
        if (!lines.skip(1) || !lines.tipId(tipId) || !lines.real("tip diameter", diameter))
            return false;
        // No probes exist at this point, so adding the tip directly leaves no records out. An id
        // listed twice fails the read.
        if (!t.emplace(tipId, diameter).second) return false;
    }

    long nbProbes = 0;
    if (!lines.skip(4) || !lines.integer("nb probes", nbProbes) || nbProbes < 0) return false;
    for (long n = 0; n < nbProbes; ++n) {
        long address = 0;
        if (!lines.skip(1) || !lines.integer("probe logical address", address)) return false;
        // Only the low 8 bits are kept: 258 becomes 2, and clashes with a probe 2 in the same
        // file.
        const auto probeAddress = static_cast<unsigned char>(address & 0xFF);
        if (isProbeValid(probeAddress)) return false;
        // Creates zero records for the tips read above, which is why the tips must come first in
        // the file.
        insertProbe(probeAddress);
        for (long k = 0; k < nbTips; ++k) {
            std::string tipId, calibrated;
            // Values gather in a local record, so one cut short by a bad line is never stored.
            StProbeTip r = newRecord();
            if (!lines.tipId(tipId) || !lines.word("tip calibrated", calibrated) ||
                !lines.real("tip x", r.x) || !lines.real("tip y", r.y) ||
                !lines.real("tip z", r.z) || !lines.real("tip i", r.i) ||
                !lines.real("tip j", r.j) || !lines.real("tip k", r.k))
                return false;
            // Any word other than "true" counts as not calibrated.
            r.calibrated = calibrated == "true";
            // The id on the line picks the record, so the order of tips within a probe does not
            // matter.
            getProbeTip(probeAddress, tipId) = r;  // "invalid tip id" for a tip not listed
        }
    }
    return true;
}
