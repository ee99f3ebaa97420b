/*
 * Passes samples from the acquisition thread to the consumer and collects the parameters of those
 * that leave. A new sample enters the transit queue, and updateBuffer() moves it into a map
 * ordered by index unless the consumer has locked the buffer. The lock the consumer takes is the
 * flag _bLocked, not a held critical section, so adding never waits for the consumer to finish.
 * The critical sections are held just for short steps; where both are needed, _bufferLock is taken
 * before _obsoleteParamsLock.
 */
#include "cameras/ImagesBuffer.h"

#include <cstdint>
#include <mutex>
#include <sstream>

#include "cameras/CamfeedError.h"

namespace {
#undef CAMFEED_SOURCE
#define CAMFEED_SOURCE "ImagesBuffer"
}

ImagesBuffer::ImagesBuffer(bool keepObsoleteParams) : _bKeepObsoleteParams(keepObsoleteParams) {}

ImagesBuffer::~ImagesBuffer() = default;

ImagesBuffer::ImagesBuffer(const ImagesBuffer& other)
{
    // Same order as in addImage(), which reaches keepParam() with _bufferLock held. The reverse
    // order here could deadlock with it.
    std::lock_guard<win::CriticalSection> buffer(other._bufferLock);
    std::lock_guard<win::CriticalSection> params(other._obsoleteParamsLock);
    _pCapturedImage = other._pCapturedImage;
    _buffer = other._buffer;
    _transitQueue = other._transitQueue;
    _obsoleteParams = other._obsoleteParams;
    _bKeepObsoleteParams = other._bKeepObsoleteParams;
    _bLocked = other._bLocked;
    _nBufferMaxSize = other._nBufferMaxSize;
    _nTransitQueueMaxSize = other._nTransitQueueMaxSize;
}

ImagesBuffer& ImagesBuffer::operator=(const ImagesBuffer& other)
{
    if (this == &other) return *this;
    // The copy is complete before this object's own locks are taken, so the locks of two buffers
    // are never held together and crossed assignments cannot deadlock. The old contents end up in
    // copy, which is destroyed after both guards have been released.
    ImagesBuffer copy(other);
    std::lock_guard<win::CriticalSection> buffer(_bufferLock);
    std::lock_guard<win::CriticalSection> params(_obsoleteParamsLock);
    _pCapturedImage.swap(copy._pCapturedImage);
    _buffer.swap(copy._buffer);
    _transitQueue.swap(copy._transitQueue);
    _obsoleteParams.swap(copy._obsoleteParams);
    _bKeepObsoleteParams = copy._bKeepObsoleteParams;
    _bLocked = copy._bLocked;
    _nBufferMaxSize = copy._nBufferMaxSize;
    _nTransitQueueMaxSize = copy._nTransitQueueMaxSize;
    return *this;
}

void ImagesBuffer::keepParam(const SamplePtr& sample)
{
    // The flag is tested under the same lock that keepObsoleteParams() uses, so no parameter slips
    // in after the queue was cleared and switched off.
    std::lock_guard<win::CriticalSection> guard(_obsoleteParamsLock);
    if (_bKeepObsoleteParams) _obsoleteParams.push_back(sample->getParam());
}

void ImagesBuffer::addImage(boost::shared_ptr<ImageSample> sample)
{
    std::lock_guard<win::CriticalSection> guard(_bufferLock);
    _transitQueue.push_back(sample);
    updateBuffer();
    // When the buffer is unlocked the queue is already empty here. While it is locked, a limit of
    // 2 means that a third waiting sample pushes out the oldest, whose parameter is handed back
    // first.
    while (_transitQueue.size() > _nTransitQueueMaxSize) {
        keepParam(_transitQueue.front());
        _transitQueue.pop_front();
    }
}

void ImagesBuffer::addImage(unsigned long idx, double swDate, double hwDate, unsigned char* data,
                            int bufferSize, int width, int height, ImageValidity validity,
                            int shutter, int gain, bool copyData, win::HWND notifiedWnd,
                            unsigned long notifiedMsg, void* param)
{
    addImage(
        SamplePtr(new ImageSample(idx, swDate, hwDate, data, bufferSize, width, height, validity,
                                  shutter, gain, copyData, notifiedWnd, notifiedMsg, param)));
}

void ImagesBuffer::updateBuffer()
{
    // The consumer is working on the map without holding _bufferLock, so it must not change until
    // the unlock.
    if (_bLocked) return;
    while (!_transitQueue.empty()) {
        const SamplePtr s = _transitQueue.front();
        _transitQueue.pop_front();
        const unsigned long newest = s->getIdx();
        // A second sample of an index already held is discarded; its
        // parameter still goes back, so that its frame buffer is recycled.
        if (!_buffer.emplace(newest, s).second) keepParam(s);
        // The map is sorted, so begin() is the lowest index. At most one entry was added, so one
        // erase is enough if the limit held before.
        if (_buffer.size() > _nBufferMaxSize) {
            keepParam(_buffer.begin()->second);
            _buffer.erase(_buffer.begin());
        }
        for (auto it = _buffer.begin(); it != _buffer.end();) {
            // The distance is taken in 32 bits, the width of a sample's index. With a limit of 3
            // and indices 5 and 6 held, a new 10 gives lags of 5 and 4, so both go although the
            // size would allow them. A held index above the new one wraps to a huge lag and is
            // dropped too.
            const std::uint32_t lag = static_cast<std::uint32_t>(newest - it->first);
            if (lag > _nBufferMaxSize) {
                keepParam(it->second);
                it = _buffer.erase(it);
            } else {
                ++it;
            }
        }
    }
}

void ImagesBuffer::lockBuffer()
{
    std::lock_guard<win::CriticalSection> guard(_bufferLock);
    // The flag does not count: one unlockBuffer() ends any number of lockBuffer() calls.
    _bLocked = true;
}

void ImagesBuffer::unlockBuffer()
{
    std::lock_guard<win::CriticalSection> guard(_bufferLock);
    _bLocked = false;
    // What arrived meanwhile is readable now, not only after the next add:
    // its new-image signal has been given already.
    updateBuffer();
}

void ImagesBuffer::checkLocked() const
{
    // Once the flag is known to be set, the consumer may read the map without the critical
    // section, because updateBuffer() leaves it alone until that same thread unlocks.
    bool locked;
    {
        std::lock_guard<win::CriticalSection> guard(_bufferLock);
        locked = _bLocked;
    }
    if (!locked) CAMFEED_THROW("you must lock buffer before invoking this method");
}

unsigned int ImagesBuffer::getBufferSize() const
{
    checkLocked();
    return static_cast<unsigned int>(_buffer.size());
}

boost::shared_ptr<ImageSample> ImagesBuffer::getBufferContent(unsigned long pos)
{
    checkLocked();
    if (pos >= _buffer.size()) {
        std::ostringstream text;
        text << "invalid buffer position idx (" << pos << " greater than " << _buffer.size();
        CAMFEED_THROW(text.str());
    }
    // Walks back from the highest index: with 7, 8 and 9 held, position 0 is 9 and position 2 is
    // 7.
    auto it = _buffer.rbegin();
    std::advance(it, static_cast<long>(pos));
    return it->second;
}

boost::shared_ptr<ImageSample> ImagesBuffer::captureImage(unsigned long idx)
{
    checkLocked();
    if (_pCapturedImage)
        CAMFEED_THROW("one image has already been captured without having been released");
    const auto found = _buffer.find(idx);
    if (found == _buffer.end()) CAMFEED_THROW("invalid image idx");
    _pCapturedImage = found->second;
    // Stops before the captured sample. Its parameter is handed back by releaseImage(), so the
    // frame is not recycled while it is in use.
    for (auto it = _buffer.begin(); it != found; ++it) keepParam(it->second);
    // std::next makes the range include the captured sample; with 7, 8 and 9 held, capturing 8
    // leaves just 9.
    _buffer.erase(_buffer.begin(), std::next(found));
    return _pCapturedImage;
}

boost::shared_ptr<ImageSample> ImagesBuffer::getCapturedImage() const
{
    if (!_pCapturedImage) CAMFEED_THROW("no image captured");
    return _pCapturedImage;
}

bool ImagesBuffer::isImageCaptured() const
{
    return static_cast<bool>(_pCapturedImage);
}

void ImagesBuffer::releaseImage()
{
    if (!_pCapturedImage) CAMFEED_THROW("no image captured");
    // Reads the parameter through the sample, so it has to precede the reset.
    keepParam(_pCapturedImage);
    _pCapturedImage.reset();
}

void ImagesBuffer::reset()
{
    _pCapturedImage.reset();
    // Pending parameters are discarded, and those of the samples cleared below are not queued.
    // Whoever recycles frames by them has to start afresh.
    destroyObsoleteParams();
    std::lock_guard<win::CriticalSection> guard(_bufferLock);
    _buffer.clear();
    _transitQueue.clear();
}

void ImagesBuffer::setBufferMaxSize(unsigned long size)
{
    // With a limit of 0, updateBuffer() would erase each sample right after inserting it.
    if (size == 0) CAMFEED_THROW("buffer max size cannot equal 0");
    _nBufferMaxSize = static_cast<unsigned int>(size);
}

int ImagesBuffer::getBufferMaxSize() const
{
    return static_cast<int>(_nBufferMaxSize);
}

void ImagesBuffer::setTransitQueueMaxSize(unsigned int size)
{
    _nTransitQueueMaxSize = size;
}

unsigned int ImagesBuffer::getTransitQueueMaxSize() const
{
    return _nTransitQueueMaxSize;
}

void ImagesBuffer::keepObsoleteParams(bool keep)
{
    std::lock_guard<win::CriticalSection> guard(_obsoleteParamsLock);
    if (!keep) _obsoleteParams.clear();
    _bKeepObsoleteParams = keep;
}

bool ImagesBuffer::areObsoleteParamsKept() const
{
    std::lock_guard<win::CriticalSection> guard(_obsoleteParamsLock);
    return _bKeepObsoleteParams;
}

bool ImagesBuffer::isObsoleteParamAvailable() const
{
    std::lock_guard<win::CriticalSection> guard(_obsoleteParamsLock);
    // Asking while nothing is being kept is treated as a misuse and raises, rather than answering
    // false.
    if (!_bKeepObsoleteParams) CAMFEED_THROW("obsolete params are not kept");
    return !_obsoleteParams.empty();
}

void* ImagesBuffer::getObsoleteParam()
{
    std::lock_guard<win::CriticalSection> guard(_obsoleteParamsLock);
    // Takes the same lock a second time on this thread, which relies on critical sections being
    // re-entrant. Holding it throughout keeps another thread from taking the last parameter
    // between the test and the pop.
    if (!isObsoleteParamAvailable()) CAMFEED_THROW("no obsolete param available");
    void* param = _obsoleteParams.front();
    _obsoleteParams.pop_front();
    return param;
}

void ImagesBuffer::destroyObsoleteParams()
{
    std::lock_guard<win::CriticalSection> guard(_obsoleteParamsLock);
    _obsoleteParams.clear();
}
