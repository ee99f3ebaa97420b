/*
 * Turns a ProbeData into the text of a boost XML archive and back, and moves that text to and from
 * files. Writing puts out each value under its element name; reading asks for the same names in
 * the same order, checks each against a list parsed from the text beforehand, and then lets the
 * archive extract the value. The record has no format version of its own in the text, so both
 * directions have to change together. The file functions go through the string functions and add
 * line-end conversion and the handling of file errors.
 */
#include "devices/probe/ProbeDataText.h"

#include <log4cplus/logger.h>
#include <log4cplus/loggingmacros.h>
#include <unistd.h>

#include <boost/archive/xml_iarchive.hpp>
#include <boost/archive/xml_oarchive.hpp>
#include <boost/property_tree/ptree.hpp>
#include <boost/property_tree/xml_parser.hpp>
#include <boost/serialization/collection_size_type.hpp>
#include <boost/serialization/level.hpp>
#include <boost/serialization/nvp.hpp>
#include <boost/serialization/split_member.hpp>
#include <boost/serialization/tracking.hpp>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <list>
#include <sstream>
#include <stdexcept>
#include <vector>

#include "bodies/stiffset/Stiffset.h"
#include "devices/probe/ProbeData.h"
#include "devices/probe/ProbeLogger.h"
#include "platform/win/SafeSave.h"
#include "support/admin/FileTools.h"

namespace {

// 17 significant digits: enough for every double to read back exactly.
std::string textOfDouble(double value)
{
    // The longest result has a sign, 17 digits, a point and an exponent such as e+308, 24
    // characters in all, so the conversion cannot run out of room and r.ec needs no check.
    // to_chars ignores the locale: 0.1 becomes 0.10000000000000001 with a point everywhere.
    char buffer[40];
    const std::to_chars_result r =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 17);
    return std::string(buffer, r.ptr);
}

double doubleOfText(const std::string& text)
{
    // Blanks around the number are allowed, since hand-edited XML may have them.
    std::size_t begin = text.find_first_not_of(" \t\r\n");
    const std::size_t end = text.find_last_not_of(" \t\r\n");
    if (begin == std::string::npos) throw std::invalid_argument("no number");
    // from_chars accepts a minus but no leading plus, so a plus is stepped over here.
    if (text[begin] == '+') ++begin;
    double value = 0.0;
    const char* last = text.data() + end + 1;
    const std::from_chars_result r = std::from_chars(text.data() + begin, last, value);
    // The number must reach the end of the trimmed text: " +2.5" gives 2.5, while "2.5x" stops at
    // the x and is refused, as is a value out of range.
    if (r.ec != std::errc() || r.ptr != last) throw std::invalid_argument("not a number: " + text);
    return value;
}

// Three doubles in the archive's form of a fixed array: a count, then the
// items. Reading refuses any count but 3.
struct ArchivedTriple {
    double v[3] = {0.0, 0.0, 0.0};

    template <class Archive>
    void save(Archive& ar, unsigned int) const
    {
        const boost::serialization::collection_size_type count(3);
        ar << boost::serialization::make_nvp("count", count);
        for (const double d : v) {
            // Items go through the archive as strings, so their digits are those of textOfDouble
            // and not the archive's own number format; load has to take them as strings too.
            const std::string item = textOfDouble(d);
            ar << boost::serialization::make_nvp("item", item);
        }
    }
    template <class Archive>
    void load(Archive& ar, unsigned int)
    {
        boost::serialization::collection_size_type count;
        ar >> boost::serialization::make_nvp("count", count);
        // Checked before any item is read, so a wrong count cannot shift the items that follow.
        if (count != 3) throw std::length_error("an array of three expected");
        for (double& d : v) {
            std::string item;
            ar >> boost::serialization::make_nvp("item", item);
            d = doubleOfText(item);
        }
    }
    BOOST_SERIALIZATION_SPLIT_MEMBER()
};

// The archive checks the names of nested elements only; the names of the
// root's children are checked here, in order, against the text's own.
class RootElementNames {
public:
    // Parses the whole text a second time, apart from the archive. Malformed XML or another root
    // element throws here, before loadFromString has stored anything.
    explicit RootElementNames(const std::string& text)
    {
        std::istringstream is(text);
        boost::property_tree::ptree tree;
        boost::property_tree::read_xml(is, tree);
        // Attributes, comments and text come as children named "<...>".
        for (const auto& child : tree.get_child("boost_serialization"))
            if (child.first.empty() || child.first[0] != '<') _names.push_back(child.first);
    }

    void expect(const char* name)
    {
        // Moves on only after a match. With Data_RB_Id next in the text, asking for
        // Data_RB_TargetCount throws; so does asking for more elements than the text has.
        if (_next >= _names.size() || _names[_next] != name)
            throw std::runtime_error(std::string("element expected: ") + name);
        ++_next;
    }

private:
    std::vector<std::string> _names;
    std::size_t _next = 0;
};

// Keeps the name list and the archive in step: each value read from the archive uses up one name.
// A root element read past this class would leave the list one behind, and the next read would
// fail.
class ProbeTextReader {
public:
    ProbeTextReader(boost::archive::xml_iarchive& ar, RootElementNames& names)
        : _ar(ar), _names(names)
    {
    }

    template <class T>
    T read(const char* name)
    {
        _names.expect(name);
        T value{};
        _ar >> boost::serialization::make_nvp(name, value);
        return value;
    }
    double readDouble(const char* name) { return doubleOfText(read<std::string>(name)); }

private:
    boost::archive::xml_iarchive& _ar;
    RootElementNames& _names;
};

template <class T>
void writeElement(boost::archive::xml_oarchive& ar, const char* name, const T& value)
{
    ar << boost::serialization::make_nvp(name, value);
}

void writeDoubleElement(boost::archive::xml_oarchive& ar, const char* name, double value)
{
    writeElement(ar, name, textOfDouble(value));
}

void writeTripleElement(boost::archive::xml_oarchive& ar, const char* name, double x, double y,
                        double z)
{
    ArchivedTriple t;
    t.v[0] = x;
    t.v[1] = y;
    t.v[2] = z;
    writeElement(ar, name, t);
}

// Reads errno when called, so it has to run before another call can change it.
std::string systemErrorText()
{
    return std::strerror(errno);
}

}  // namespace

// Keeps class ids, versions and object ids out of the element, so it holds just the count and the
// items. The macros specialize boost templates and therefore stand outside the unnamed namespace.
BOOST_CLASS_IMPLEMENTATION(ArchivedTriple, boost::serialization::object_serializable)
BOOST_CLASS_TRACKING(ArchivedTriple, boost::serialization::track_never)

bool saveToString(std::string& out, const ProbeData& data)
{
    out.clear();
    try {
        const Rb::Stiffset& rb = data.getStiffset();
        std::list<int> ids;
        rb.getTargetsList(ids);
        std::ostringstream os;
        {
            // The archive writes its closing root tag when it is destroyed, so it lives in a block
            // of its own that ends before os.str() is taken.
            boost::archive::xml_oarchive ar(os);
            writeElement(ar, "Data_Checksum", data.getChecksum());
            writeElement(ar, "Data_RB_Id", rb.getId());
            writeElement(ar, "Data_RB_TargetCount", static_cast<std::int32_t>(ids.size()));
            for (const int id : ids) {
                double x, y, z;
                writeDoubleElement(ar, "Data_RB_TargetSize", rb.getTargetSize(id));
                rb.getTargetPosition(id, x, y, z);
                writeTripleElement(ar, "Data_RB_TargetPos", x, y, z);
                const bool hasNormal = rb.hasNormal(id);
                const bool hasAngle = rb.hasAngle(id);
                // A bool comes out as 1 or 0. The two flags precede the optional normal and angle,
                // because the reader needs them to know which elements follow.
                writeElement(ar, "Data_RB_TargetHasNormal", hasNormal);
                writeElement(ar, "Data_RB_TargetHasAngle", hasAngle);
                if (hasNormal) {
                    rb.getTargetNormal(id, x, y, z);
                    writeTripleElement(ar, "Data_RB_TargetNormal", x, y, z);
                }
                if (hasAngle) writeDoubleElement(ar, "Data_RB_TargetAngle", rb.getAngleTarget(id));
            }
            double x, y, z;
            data.getDefaultDir(x, y, z);
            writeTripleElement(ar, "Data_RB_Dir", x, y, z);
            writeElement(ar, "Data_Target_Mask_Thickness", data.getMaskThickness());
        }
        out = os.str();
        return true;
    } catch (const std::exception&) {
        out.clear();
        LOG4CPLUS_ERROR(g_probeLogger, "could not code to stream " << out);
        return false;
    }
}

bool loadFromString(const std::string& in, ProbeData& data)
{
    try {
        RootElementNames names(in);
        std::istringstream is(in);
        boost::archive::xml_iarchive ar(is);
        ProbeTextReader r(ar, names);

        data.setChecksum(r.read<std::uint32_t>("Data_Checksum"));

        // The targets are collected in a copy, and data receives it only after the last one has
        // been read, so it never holds half a body.
        Rb::Stiffset rb(data.getStiffset());
        rb.setId(r.read<std::string>("Data_RB_Id"));
        rb.clearTargets();
        const std::int32_t n = r.read<std::int32_t>("Data_RB_TargetCount");
        // A count of zero or below gives a body without targets, and reading goes on with the
        // direction.
        for (std::int32_t i = 0; i < n; ++i) {
            // The size comes before the position in the text but is held back until insertTarget
            // has created the target it belongs to.
            const double size = r.readDouble("Data_RB_TargetSize");
            const ArchivedTriple pos = r.read<ArchivedTriple>("Data_RB_TargetPos");
            rb.insertTarget(i, pos.v[0], pos.v[1], pos.v[2]);
            rb.setTargetSize(i, size);
            // Read as an integer, and only 1 means true; any other number counts as no normal, and
            // the element for it is then not expected.
            const bool hasNormal = r.read<std::int32_t>("Data_RB_TargetHasNormal") == 1;
            const bool hasAngle = r.read<std::int32_t>("Data_RB_TargetHasAngle") == 1;
            if (hasNormal) {
                const ArchivedTriple normal = r.read<ArchivedTriple>("Data_RB_TargetNormal");
                rb.updateTargetNormal(i, normal.v[0], normal.v[1], normal.v[2]);
            }
            if (hasAngle) rb.setAngleTarget(i, r.readDouble("Data_RB_TargetAngle"));
        }
        data.setStiffset(rb);

        const ArchivedTriple dir = r.read<ArchivedTriple>("Data_RB_Dir");
        data.setDefaultDir(dir.v[0], dir.v[1], dir.v[2]);
        data.setMaskThickness(r.read<std::uint16_t>("Data_Target_Mask_Thickness"));
        return true;
    } catch (const std::exception&) {
        LOG4CPLUS_ERROR(g_probeLogger, "could not decode stream " << in);
        return false;
    }
}

bool saveToFile(const std::string& path, const ProbeData& data, bool binary)
{
    // The text is complete before the file is touched, so a record that cannot be coded leaves an
    // existing file as it was.
    std::string text;
    if (!saveToString(text, data)) return false;
    if (!binary) {
        std::string crlf;
        crlf.reserve(text.size() + text.size() / 16);
        for (const char c : text) {
            if (c == '\n') crlf += '\r';
            crlf += c;
        }
        text.swap(crlf);
    }

    const auto openFailed = [&path](const std::string& reason) {
        LOG4CPLUS_ERROR(g_probeLogger, "saveToFile(" << path << ") fopen failed " << reason);
        return false;
    };
    try {
        // A file that cannot be written is not replaced.
        if (admin::exist(path) && ::access(path.c_str(), W_OK) != 0)
            return openFailed(systemErrorText());
    } catch (const std::exception& e) {
        return openFailed(errorMessage(e));
    }
    // Cleared so that an error left by an earlier call is not logged as the cause of this failure.
    errno = 0;
    switch (win::safeSave(path, text)) {
        case win::SaveStatus::Ok:
            return true;
        case win::SaveStatus::CannotWrite:
            LOG4CPLUS_ERROR(g_probeLogger, "saveToFile() fwrite failed " << 32);
            return false;
        case win::SaveStatus::CannotCreate:
        case win::SaveStatus::CannotReplace:
            break;
    }
    return openFailed(systemErrorText());
}

bool loadFromFile(const std::string& path, ProbeData& data)
{
    // Opened in binary mode so that the bytes read match the size asked for below. Nothing owns
    // the FILE pointer, so each way out has to close it.
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) {
        LOG4CPLUS_ERROR(g_probeLogger,
                        "loadFromFile(" << path << ") fopen failed " << systemErrorText());
        return false;
    }
    std::uint64_t size = 0;
    try {
        size = admin::getFileSize(path);
    } catch (const std::exception&) {
        LOG4CPLUS_ERROR(g_probeLogger, "loadFromFile() Could not find file size " << path);
        std::fclose(file);
        return false;
    }
    std::string text;
    try {
        // A size too large to allocate throws here and is answered as a failed read.
        text.resize(static_cast<std::size_t>(size));
    } catch (const std::exception&) {
        LOG4CPLUS_ERROR(g_probeLogger, "loadFromFile() fread failed " << 0);
        std::fclose(file);
        return false;
    }
    // An empty file skips the read; its empty text is then refused by loadFromString, as it has no
    // root element.
    const std::size_t got = text.empty() ? 0 : std::fread(&text[0], 1, text.size(), file);
    // Fewer bytes than the size promised means the file shrank or the read failed, and a partial
    // text is not decoded.
    if (got < text.size()) {
        if (std::feof(file))
            LOG4CPLUS_ERROR(g_probeLogger, "loadFromFile() eof reached");
        else
            LOG4CPLUS_ERROR(g_probeLogger,
                            "loadFromFile() fread failed " << (std::ferror(file) ? 32 : 0));
        std::fclose(file);
        return false;
    }
    std::fclose(file);

    // The text form has LF line ends; a file written in text mode has CR LF.
    std::string lf;
    lf.reserve(text.size());
    // Drops a CR only when an LF follows directly, undoing what saveToFile adds; a CR standing
    // alone is kept.
    for (std::size_t i = 0; i < text.size(); ++i)
        if (!(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')) lf += text[i];
    return loadFromString(lf, data);
}
