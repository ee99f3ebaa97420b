/*
 * Keeps a grey level and its tolerance, and carries the pair through text, archives, copying and
 * comparison. toString and fromString share one order, the mean first, and serialize uses the same
 * order for saving and loading. The methods write trace lines when they start and end, and those
 * of the text methods include the text itself, which helps to follow a value that was refused.
 */
#include "settings/ImagePreviewSettings.h"

#include <log4cplus/logger.h>
#include <log4cplus/loggingmacros.h>
#include <boost/format.hpp>

#include "settings/PrefStoreLogger.h"
#include "settings/SettingsArchive.h"
#include "settings/TextReader.h"

ImagePreviewSettings::ImagePreviewSettings()
{
    LOG4CPLUS_TRACE(g_prefStoreLogger, "ImagePreviewSettings::ImagePreviewSettings begin");
    // With these defaults the band around the mean runs from 140 to 160.
    _nGreyLevelMean = 150;
    _nGreyLevelTolerance = 10;
    LOG4CPLUS_TRACE(g_prefStoreLogger, "ImagePreviewSettings::ImagePreviewSettings end");
}

ImagePreviewSettings::~ImagePreviewSettings()
{
    LOG4CPLUS_TRACE(g_prefStoreLogger, "ImagePreviewSettings::~ImagePreviewSettings begin");
    LOG4CPLUS_TRACE(g_prefStoreLogger, "ImagePreviewSettings::~ImagePreviewSettings end");
}

std::string ImagePreviewSettings::toString() const
{
    LOG4CPLUS_TRACE(g_prefStoreLogger, "ImagePreviewSettings::toString begin");
    // A new object gives "150 10", which fromString reads back to the same two values.
    const std::string text =
        (boost::format("%1$d %2$d") % _nGreyLevelMean % _nGreyLevelTolerance).str();
    LOG4CPLUS_TRACE(g_prefStoreLogger,
                    "ImagePreviewSettings::toString end (strRet = " << text << ")");
    return text;
}

void ImagePreviewSettings::fromString(const std::string& str)
{
    LOG4CPLUS_TRACE(g_prefStoreLogger,
                    "ImagePreviewSettings::fromString begin (str = " << str << ")");
    TextReader in(str);
    // Exactly two numbers are accepted: "150" fails at the second field and "150 10 7" at atEnd.
    // Only the form of the text is tested here, not the range of the numbers.
    if (!(in.readSignedField(_nGreyLevelMean) && in.readSignedField(_nGreyLevelTolerance) &&
          in.atEnd()))
        throwNotRecognized("ImagePreviewSettings", str);
    LOG4CPLUS_TRACE(g_prefStoreLogger, "ImagePreviewSettings::fromString end (_nGreyLevelMean = "
                                           << _nGreyLevelMean << " / _nGreyLevelTolerance = "
                                           << _nGreyLevelTolerance << ")");
}

void ImagePreviewSettings::copy(const Settings& other)
{
    LOG4CPLUS_TRACE(g_prefStoreLogger, "ImagePreviewSettings::copy begin");
    // The class is settled before the first assignment, so if sameClass throws, both fields are
    // still as they were.
    const ImagePreviewSettings& o = sameClass<ImagePreviewSettings>(&other, "ImagePreviewSettings");
    _nGreyLevelMean = o._nGreyLevelMean;
    _nGreyLevelTolerance = o._nGreyLevelTolerance;
    LOG4CPLUS_TRACE(g_prefStoreLogger, "ImagePreviewSettings::copy end");
}

bool ImagePreviewSettings::differs(const Settings& other) const
{
    LOG4CPLUS_TRACE(g_prefStoreLogger, "ImagePreviewSettings::differs begin");
    const ImagePreviewSettings* o = ofClass<ImagePreviewSettings>(&other);
    // A null o, meaning that other could not be taken as this class, gives true at once and the
    // fields are not touched.
    const bool res = !o || _nGreyLevelMean != o->_nGreyLevelMean ||
                     _nGreyLevelTolerance != o->_nGreyLevelTolerance;
    LOG4CPLUS_TRACE(g_prefStoreLogger, "ImagePreviewSettings::differs end (res = " << res << ")");
    return res;
}

template <class Archive>
void ImagePreviewSettings::serialize(Archive& ar, unsigned int version)
{
    // is_saving is a constant of the archive type, so the one template serves both directions and
    // this test only picks the wording of the trace line.
    if (Archive::is_saving::value)
        LOG4CPLUS_TRACE(g_prefStoreLogger,
                        "ImagePreviewSettings::save begin (version =" << version << ")");
    else
        LOG4CPLUS_TRACE(g_prefStoreLogger,
                        "ImagePreviewSettings::load start (version =" << version << ")");
    // The base part comes first and both fields follow whatever the version is; the version is
    // only traced. An item added later would need a version test to keep existing archives
    // readable.
    PREFSTORE_BASE_ITEM(ar);
    PREFSTORE_ITEM(ar, _nGreyLevelMean);
    PREFSTORE_ITEM(ar, _nGreyLevelTolerance);
    if (Archive::is_saving::value)
        LOG4CPLUS_TRACE(g_prefStoreLogger, "ImagePreviewSettings::save end");
    else
        LOG4CPLUS_TRACE(g_prefStoreLogger, "ImagePreviewSettings::load end");
}

PREFSTORE_ARCHIVE_BODY(ImagePreviewSettings)
