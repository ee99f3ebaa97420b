#pragma once

#include <boost/shared_ptr.hpp>
#include <deque>
#include <map>

#include "cameras/ImageSample.h"
#include "platform/win/Sync.h"

// The few newest samples of one camera. The acquisition thread adds samples
// and takes back the parameters of samples that left the buffer (obsolete
// parameters); one consumer thread locks the buffer, looks at the samples,
// captures one and releases it later. While the buffer is locked, new samples
// wait in a short transit queue and reach the buffer at the unlock. Samples
// falling behind the newest index are dropped.
class ImagesBuffer {
public:
    explicit ImagesBuffer(bool keepObsoleteParams = false);
    virtual ~ImagesBuffer();
    // Copies the captured sample, the samples, the parameters, the flags and
    // the limits; the locks are the copy's own.
    ImagesBuffer(const ImagesBuffer& other);
    ImagesBuffer& operator=(const ImagesBuffer& other);

    // Acquisition thread.
    void addImage(boost::shared_ptr<ImageSample> sample);
    // Builds the sample over the frame (ImageSample's full constructor) and
    // adds it; when the sample cannot be built the frame stays the caller's.
    void addImage(unsigned long idx, double swDate, double hwDate, unsigned char* data,
                  int bufferSize, int width, int height, ImageValidity validity, int shutter,
                  int gain, bool copyData, win::HWND notifiedWnd, unsigned long notifiedMsg,
                  void* param);

    // Consumer thread; size, content and capture need the lock.
    void lockBuffer();
    void unlockBuffer();
    unsigned int getBufferSize() const;
    // Position 0 is the newest sample (largest index).
    boost::shared_ptr<ImageSample> getBufferContent(unsigned long pos);
    // Takes the sample of that index out; samples of lower indices are
    // dropped, newer ones stay.
    boost::shared_ptr<ImageSample> captureImage(unsigned long idx);
    boost::shared_ptr<ImageSample> getCapturedImage() const;
    bool isImageCaptured() const;
    void releaseImage();

    // While the acquisition thread is stopped.
    void reset();
    void setBufferMaxSize(unsigned long size);
    int getBufferMaxSize() const;
    void setTransitQueueMaxSize(unsigned int size);
    unsigned int getTransitQueueMaxSize() const;

    // Obsolete parameters, oldest first.
    void keepObsoleteParams(bool keep);
    bool areObsoleteParamsKept() const;
    bool isObsoleteParamAvailable() const;
    void* getObsoleteParam();
    void destroyObsoleteParams();

protected:
    // Moves the transit queue into the buffer unless locked; under _bufferLock.
    void updateBuffer();

private:
    using SamplePtr = boost::shared_ptr<ImageSample>;
    void keepParam(const SamplePtr& sample);
    void checkLocked() const;

    SamplePtr _pCapturedImage;
    std::map<unsigned long, SamplePtr> _buffer;
    std::deque<SamplePtr> _transitQueue;
    std::deque<void*> _obsoleteParams;
    bool _bKeepObsoleteParams;
    bool _bLocked = false;
    mutable win::CriticalSection _bufferLock;
    mutable win::CriticalSection _obsoleteParamsLock;
    unsigned int _nBufferMaxSize = 3;
    unsigned int _nTransitQueueMaxSize = 2;
};
