/*
 * Runs the Scanpix engine over an 8-bit image and sorts the points it returns by their name
 * prefix. Plain SCAN points become simple targets at once, while points belonging to a coded
 * target wait in _pending, keyed by code, until the whole list is read. Groups of exactly eight
 * then become one FeaturesTarget each, and other groups are only traced. An image must be set
 * before scan, and the region of interest filters the points found rather than the area scanned.
 */
#include "targets/detection/GSITargetDetector.h"

#include <log4cplus/logger.h>
#include <log4cplus/loggingmacros.h>

#include <iterator>

#include "platform/pixops/IImage.h"
#include "platform/scanpix/CScanpixEngine.h"
#include "targets/detection/SpotKitError.h"

namespace tgt {

namespace {

const std::string kScan = "SCAN";
const std::string kCode = "CODE";
const std::string kScanCode = "SCANCODE";

bool startsWith(const std::string& s, const std::string& prefix)
{
    // A string shorter than the prefix compares unequal, so "SC" does not start with "SCAN".
    return s.compare(0, prefix.size(), prefix) == 0;
}

}  // namespace

GSITargetDetector::GSITargetDetector()
{
    initMap();
}

GSITargetDetector::GSITargetDetector(const GSITargetDetector& other) = default;

GSITargetDetector& GSITargetDetector::operator=(const GSITargetDetector& other) = default;

GSITargetDetector::~GSITargetDetector() = default;

const std::map<std::string, int>& GSITargetDetector::initMap()
{
    // Built once and shared by all detectors. The values rank the patterns of a coded target: CODE
    // first, then A to D, then 1 to 25. None is 0, which patternCode keeps for unknown names.
    static const std::map<std::string, int> table = [] {
        std::map<std::string, int> t{{"CODE", -5}, {"A", -4}, {"B", -3}, {"C", -2}, {"D", -1}};
        for (int i = 1; i <= 25; ++i) t[std::to_string(i)] = i;
        return t;
    }();
    return table;
}

int GSITargetDetector::patternCode(const std::string& name)
{
    const std::map<std::string, int>& table = initMap();
    const auto it = table.find(name);
    return it == table.end() ? 0 : it->second;
}

void GSITargetDetector::setImage(IImage* image)
{
    if (image == nullptr) {
        _image = nullptr;  // scan then refuses
        return;
    }
    image->resetCheck();
    // Checked before the pointer is stored, so a refused image leaves the former one set.
    if (image->getDataType() != IDataType::UChar) SPOTKIT_THROW("Only UChar data type is supported");
    _image = image;
}

void GSITargetDetector::setROI(int x0, int y0, int x1, int y1)
{
    if (static_cast<long long>(x1) - x0 < 1 || static_cast<long long>(y1) - y0 < 1)
        SPOTKIT_THROW("Invalid ROI");
    _x0 = x0;
    _y0 = y0;
    _x1 = x1;
    _y1 = y1;
    _roi = true;
}

void GSITargetDetector::resetROI()
{
    _roi = false;
}

bool GSITargetDetector::inROI(double x, double y) const
{
    // The borders are excluded: with _x0 = 0 and _x1 = 10, x = 0 and x = 10 are out and 0.5 is in.
    return _x0 < x && x < _x1 && _y0 < y && y < _y1;
}

void GSITargetDetector::scan()
{
    if (_image == nullptr) SPOTKIT_THROW("Image has not been set !");
    CScanpixEngine engine;
    engine.SetPixelSize(1.0, 1.0);
    engine.SetWhiteLevel(2.0, 0.03);
    engine.SetGradient(10, 1);
    engine.EmptyPoints();
    _image->resetCheck();
    const unsigned int width = static_cast<unsigned int>(_image->getWidth());
    const unsigned int height = static_cast<unsigned int>(_image->getHeight());
    const bool scanned =
        engine.Scanpix(static_cast<unsigned char*>(_image->getData()), width, height);
    // Results are cleared even when the engine failed, so a failed scan reports no targets instead
    // of those of the previous image.
    TargetDetector::_targets.clear();
    _featuresTargets.clear();
    _pending.clear();
    if (!scanned) return;

    const double cx = width * 0.5, cy = height * 0.5;
    double sx, sy;
    engine.GetPixelSize(sx, sy);
    const unsigned int n = engine.GetNumberOfPoints();
    for (unsigned int i = 0; i < n; ++i) {
        PointCoord* p = engine.GetPoint(i);
        // Engine coordinates start at the image centre with y upward. In a 640 x 480 image with
        // pixel size 1, the point (10, 20) becomes column 330, row 220.
        const double x = p->x / sx + cx;
        const double y = cy - p->y / sy;
        p->x = x;
        p->y = y;
        // Points outside the region are dropped before their name is examined, so an unknown name
        // there raises nothing.
        if (_roi && !inROI(x, y)) continue;
        const std::string name(p->name);
        std::string code, feature;
        // SCAN is also a prefix of SCANCODE, hence the second test.
        if (startsWith(name, kScan) && !startsWith(name, kScanCode)) {
            Target t;
            t.setMainFeature(Ipp::Point<double>(x, y));
            t.setIdentity(name.substr(kScan.size()));
            TargetDetector::_targets.push_back(t);
            continue;
        }
        if (startsWith(name, kCode)) {
            code = name.substr(kCode.size());
            feature = "CODE";
        } else if (startsWith(name, kScanCode)) {
            // "SCANCODE12_A" gives code "12" and feature "A". Without an underscore, the digits
            // are still the code but the whole name is the feature, which patternCode ranks 0.
            const std::size_t k = name.find('_');
            if (k == std::string::npos) {
                code = name.substr(kScanCode.size());
                feature = name;
            } else {
                code = k > kScanCode.size() ? name.substr(kScanCode.size(), k - kScanCode.size())
                                            : std::string();
                feature = name.substr(k + 1);
            }
        } else {
            SPOTKIT_THROW("Incorrect pattern name for target");
        }
        Target t;
        t.setMainFeature(Ipp::Point<double>(x, y));
        t.setIdentity(feature);
        _pending.insert(std::make_pair(code, t));
    }

    for (auto group = _pending.begin(); group != _pending.end();) {
        const auto end = _pending.upper_bound(group->first);
        const std::string& code = group->first;
        // Eight points are one main feature plus the seven that the FeaturesTarget is created for.
        if (std::distance(group, end) == 8) {
            FeaturesTarget coded(7);
            coded.setIdentity(code);
            // Sorting by rank makes the feature order independent of the engine's order and puts
            // CODE, ranked -5, first as the main feature. Points of equal rank collapse to the
            // first one inserted, leaving fewer than seven added features.
            std::map<int, Target> ordered;
            for (auto it = group; it != end; ++it)
                ordered.insert(std::make_pair(patternCode(it->second.getIdentity()), it->second));
            auto it = ordered.begin();
            coded.setMainFeature(it->second.getMainFeature());
            for (++it; it != ordered.end(); ++it) coded.addFeature(it->second);
            _featuresTargets.push_back(coded);
            LOG4CPLUS_TRACE(g_spotKitLogger, "Target " << code);
        } else {
            LOG4CPLUS_TRACE(g_spotKitLogger,
                            "An incomplete FeaturesTarget has been finded in ROI (" << code << ")");
        }
        group = end;
    }
}

}  // namespace tgt
