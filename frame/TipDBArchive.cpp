#include "frame/TipDBArchive.h"

#include <log4cplus/logger.h>
#include <log4cplus/loggingmacros.h>

#include <boost/archive/binary_iarchive.hpp>
#include <boost/archive/binary_oarchive.hpp>
#include <boost/archive/text_oarchive.hpp>
#include <boost/archive/xml_iarchive.hpp>
#include <boost/archive/xml_oarchive.hpp>
#include <boost/filesystem.hpp>
#include <boost/serialization/nvp.hpp>
#include <boost/serialization/split_member.hpp>
#include <boost/serialization/string.hpp>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <utility>
#include <vector>

// The archive library's templates, made for the tip database's input archive
// as the library makes them for its own.
#include <boost/archive/impl/archive_serializer_map.ipp>
#include <boost/archive/impl/basic_text_iarchive.ipp>
#include <boost/archive/impl/text_iarchive_impl.ipp>

#include "frame/BackboneLogger.h"
#include "platform/win/SafeSave.h"
#include "support/admin/FileTools.h"

// The library's own archives keep the serializer maps that the library made
// for them: a copy made here would be a second map, where the classes of this
// library would register and the library would not look.
namespace boost {
namespace archive {
extern template class detail::archive_serializer_map<text_iarchive>;
extern template class detail::archive_serializer_map<text_oarchive>;
extern template class detail::archive_serializer_map<xml_iarchive>;
extern template class detail::archive_serializer_map<xml_oarchive>;
extern template class detail::archive_serializer_map<binary_iarchive>;
extern template class detail::archive_serializer_map<binary_oarchive>;
template class detail::archive_serializer_map<backbone::TipTextIArchive>;
template class basic_text_iarchive<backbone::TipTextIArchive>;
template class text_iarchive_impl<backbone::TipTextIArchive>;
}  // namespace archive
}  // namespace boost

namespace {

using archiveguard::throwDamaged;

// The date as ISO basic text, "YYYYMMDDTHHMMSS" (whole seconds); the
// date-time library's text for a date that is not set.
std::string calibDateText(const boost::posix_time::ptime& date)
{
    if (date.is_not_a_date_time()) return "not-a-date-time";
    const boost::gregorian::date day = date.date();
    const boost::posix_time::time_duration time = date.time_of_day();
    char text[64];
    std::snprintf(text, sizeof text, "%04d%02d%02dT%02d%02d%02d", int(day.year()), int(day.month()),
                  int(day.day()), int(time.hours()), int(time.minutes()), int(time.seconds()));
    return text;
}

bool allDigits(const std::string& text, std::size_t from, std::size_t count)
{
    for (std::size_t k = from; k < from + count; ++k)
        if (text[k] < '0' || text[k] > '9') return false;
    return true;
}

int number(const std::string& text, std::size_t from, std::size_t count)
{
    return std::stoi(text.substr(from, count));
}

// The text of calibDateText back; anything else is a damaged file.
boost::posix_time::ptime parseCalibDate(const std::string& text)
{
    if (text == "not-a-date-time")
        return boost::posix_time::ptime(boost::posix_time::not_a_date_time);
    if (text.size() != 15 || text[8] != 'T' || !allDigits(text, 0, 8) || !allDigits(text, 9, 6))
        throwDamaged();
    const int hours = number(text, 9, 2), minutes = number(text, 11, 2),
              seconds = number(text, 13, 2);
    if (hours > 23 || minutes > 59 || seconds > 59) throwDamaged();
    try {
        const boost::gregorian::date day(static_cast<unsigned short>(number(text, 0, 4)),
                                         static_cast<unsigned short>(number(text, 4, 2)),
                                         static_cast<unsigned short>(number(text, 6, 2)));
        return boost::posix_time::ptime(day,
                                        boost::posix_time::time_duration(hours, minutes, seconds));
    } catch (const std::out_of_range&) {  // no such day
        throwDamaged();
    }
}

}  // namespace

// ---- the input archive ----

namespace backbone {

TipTextIArchive::TipTextIArchive(std::istream& is) : Base(is, 0), _bound(*is.rdbuf())
{
    init();
}

void TipTextIArchive::load(std::string& s)
{
    std::size_t length = 0;
    *this >> length;
    is.get();  // the blank before the characters
    _bound.check(length);
    s.resize(length);
    if (length == 0) return;
    is.read(&s[0], static_cast<std::streamsize>(length));
    if (static_cast<std::size_t>(is.gcount()) != length) throwDamaged();
}

void TipTextIArchive::load_override(boost::archive::object_id_type& t)
{
    Base::load_override(t);
    if (static_cast<unsigned int>(t) != _nextObject) throwDamaged();
    ++_nextObject;
}

}  // namespace backbone

// ---- the records ----

template <class Archive>
void ProbeTipCalib::serialize(Archive& ar, unsigned int version)
{
    boost::serialization::split_member(ar, *this, version);
}

template <class Archive>
void ProbeTipCalib::save(Archive& ar, unsigned int) const
{
    ar << boost::serialization::make_nvp("_coord", _coord);
    ar << boost::serialization::make_nvp("_direction", _direction);
    const std::string sDate = calibDateText(_date);
    ar << BOOST_SERIALIZATION_NVP(sDate);
}

template <class Archive>
void ProbeTipCalib::load(Archive& ar, unsigned int)
{
    ar >> boost::serialization::make_nvp("_coord", _coord);
    ar >> boost::serialization::make_nvp("_direction", _direction);
    std::string sDate;
    ar >> BOOST_SERIALIZATION_NVP(sDate);
    _date = parseCalibDate(sDate);
}

template <class Archive>
void ProbeTip::serialize(Archive& ar, unsigned int version)
{
    boost::serialization::split_member(ar, *this, version);
}

// The calibrations are named sFrontId and ptc on both ways: the XML archive
// refuses names such as "iter->first".
template <class Archive>
void ProbeTip::save(Archive& ar, unsigned int) const
{
    ar << BOOST_SERIALIZATION_NVP(_sName);
    ar << BOOST_SERIALIZATION_NVP(_fDiameter);
    ar << BOOST_SERIALIZATION_NVP(_bBended);
    const int ns = static_cast<int>(_calibs.size());
    ar << BOOST_SERIALIZATION_NVP(ns);
    for (const auto& item : _calibs) {
        ar << boost::serialization::make_nvp("sFrontId", item.first);
        ar << boost::serialization::make_nvp("ptc", item.second);
    }
}

template <class Archive>
void ProbeTip::load(Archive& ar, unsigned int)
{
    ar >> BOOST_SERIALIZATION_NVP(_sName);
    ar >> BOOST_SERIALIZATION_NVP(_fDiameter);
    ar >> BOOST_SERIALIZATION_NVP(_bBended);
    int ns = 0;
    ar >> BOOST_SERIALIZATION_NVP(ns);
    if (ns < 0) throwDamaged();
    _calibs.clear();
    for (int k = 0; k < ns; ++k) {
        std::string sFrontId;
        ProbeTipCalib ptc;
        ar >> BOOST_SERIALIZATION_NVP(sFrontId);
        ar >> BOOST_SERIALIZATION_NVP(ptc);
        // A frontage met twice keeps its first calibration.
        const auto inserted = _calibs.emplace(sFrontId, ptc);
        if (inserted.second) ar.reset_object_address(&inserted.first->second, &ptc);
    }
}

#define TIPDB_ARCHIVE(Archive)                                      \
    template void ProbeTipCalib::serialize(Archive&, unsigned int); \
    template void ProbeTip::serialize(Archive&, unsigned int);
TIPDB_ARCHIVE(boost::archive::text_oarchive)
TIPDB_ARCHIVE(boost::archive::text_iarchive)
TIPDB_ARCHIVE(boost::archive::xml_oarchive)
TIPDB_ARCHIVE(boost::archive::xml_iarchive)
TIPDB_ARCHIVE(boost::archive::binary_oarchive)
TIPDB_ARCHIVE(boost::archive::binary_iarchive)
TIPDB_ARCHIVE(backbone::TipTextIArchive)
#undef TIPDB_ARCHIVE

BOOST_CLASS_EXPORT_IMPLEMENT(ProbeTipCalib)
BOOST_CLASS_EXPORT_IMPLEMENT(ProbeTip)

// ---- the file ----

namespace {

namespace fs = boost::filesystem;

// A name the file system takes: not empty, without NUL or the characters
// the system refuses in file names.
bool isTipDBPath(const std::string& path)
{
    return !path.empty() && path.find('\0') == std::string::npos && admin::checkFilePartName(path);
}

bool readWholeFile(const std::string& path, std::string& bytes)
{
    std::ifstream is(path, std::ios::binary);
    if (!is) return false;
    bytes.assign(std::istreambuf_iterator<char>(is), std::istreambuf_iterator<char>());
    return !is.bad();
}

}  // namespace

bool TipDB::save(const std::string& path)
{
    const std::string backup = path + ".sav";
    bool backedUp = false;
    try {
        if (isTipDBPath(path)) {
            std::string previous;
            const fs::path file(path);
            if (!fs::exists(file))
                backedUp = true;  // nothing to keep
            else if (fs::is_regular_file(file) && readWholeFile(path, previous))
                backedUp = win::safeSave(backup, previous) == win::SaveStatus::Ok;
        }
    } catch (const std::exception&) {
        backedUp = false;
    }
    if (!backedUp) {
        LOG4CPLUS_ERROR(g_backboneLogger,
                        "Could not save TipDB on " << backup << " : TipDB save cancelled");
        return false;
    }

    // The file is replaced only once the whole archive is on the disk: on any
    // failure it keeps what it held, as the backup does.
    win::SaveStatus status = win::SaveStatus::CannotWrite;
    try {
        status = win::safeSaveVia(path, [this](const std::string& temporaryPath) {
            std::ofstream os(temporaryPath, std::ios::out | std::ios::trunc);
            if (!os) return false;
            boost::archive::text_oarchive ar(os);
            const int ns = static_cast<int>(_tips.size());
            ar << ns;
            for (const auto& entry : _tips) {
                ar << entry.first;
                ar << static_cast<const ProbeTip&>(*entry.second);
            }
            // The stream closes before the archive ends.
            os.close();
            return !os.fail();
        });
    } catch (const std::exception&) {
        status = win::SaveStatus::CannotWrite;
    }
    if (status != win::SaveStatus::Ok) {
        LOG4CPLUS_ERROR(g_backboneLogger,
                        "Error while writting TipDB" << path << "operation cancelled");
        return false;
    }
    return true;
}

bool TipDB::restore(const std::string& path)
{
    if (!isTipDBPath(path)) BACKBONE_THROW("TipDB", s_badArchiveFilePath);
    boost::system::error_code ec;
    if (!fs::exists(fs::path(path), ec)) return false;

    std::vector<std::pair<unsigned short, std::shared_ptr<ProbeTip>>> read;
    try {
        std::ifstream is(path, std::ios::binary);
        if (!is) throwDamaged();
        backbone::TipTextIArchive ar(is);
        int ns = 0;
        ar >> ns;
        if (ns < 0) throwDamaged();
        for (int k = 0; k < ns; ++k) {
            unsigned short id = 0;
            ar >> id;
            if (id == _empty) throwDamaged();  // never a tip's id
            auto tip = std::make_shared<ProbeTip>();
            ar >> *tip;
            read.emplace_back(id, std::move(tip));
        }
    } catch (const std::exception&) {
        LOG4CPLUS_ERROR(g_backboneLogger, "TipDB is rotten : " << path);
        clear();
        return false;
    }
    // Tips already here keep their ids; the file's tip of such an id is dropped.
    for (auto& entry : read) _tips.emplace(entry.first, std::move(entry.second));
    return true;
}
