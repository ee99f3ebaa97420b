/*
 * Implements the flycapture C API on top of a simulated camera bus. A handle is the address of a
 * Context kept in the Registry; begin() turns it into shared ownership of the context and its
 * camera and applies injected failures, after which the call works on the camera or the frame ring
 * and translates the Status with toError(). A host binds a context with flycaptureInitializePlus,
 * starts a stream into a FrameRing, then locks and unlocks images by buffer index. Bus events take
 * another path: a bus listener queues them and the Dispatcher's thread calls the registered
 * callbacks.
 */
#include "platform/flycap/FlyCapture.h"

#include <log4cplus/logger.h>
#include <log4cplus/loggingmacros.h>

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

#include "platform/camsim/Bus.h"
#include "platform/camsim/CamSimLog.h"
#include "platform/camsim/Camera.h"
#include "platform/camsim/FrameRing.h"
#include "platform/camsim/Registers.h"
#include "platform/camsim/scenario/Scenario.h"

namespace {

// The simulated bus, with the scenario of TRACKER_CAMSIM_SCENARIO installed at
// the first use in the process.
camsim::Bus& simBus()
{
    // The install comes before the bus is handed out, so no caller here reaches the bus ahead of
    // it.
    camsim::installScenarioFromEnvironment();
    return camsim::Bus::instance();
}

using camsim::Status;

// What one handle stands for. m guards the other fields. The grab, unlock and stop paths copy the
// shared pointers out under m and release it before they use them, so a thread waiting for an
// image does not block the others.
struct Context {
    std::mutex m;
    std::shared_ptr<camsim::Camera> camera;  // bound by flycaptureInitializePlus
    // The number of buffers for the ring; set together with camera and nonzero from then on.
    std::uint32_t buffers = 0;
    std::shared_ptr<camsim::FrameRing> ring;  // kept after a stop: locked pixels stay valid
    // Set by a successful start and cleared only by flycaptureStop. The camera may have ceased to
    // stream in the meantime, which is why the start call also asks the camera.
    bool started = false;
    std::optional<std::uint32_t> timeoutMs;  // none: no limit
};

// The live contexts, by handle.
class Registry {
public:
    static Registry& instance()
    {
        static Registry registry;
        return registry;
    }
    FlyCaptureContext add(std::shared_ptr<Context> c)
    {
        std::lock_guard<std::mutex> lock(_m);
        // Read before the move below, which leaves c empty. The address is unique for as long as
        // the context lives, so it serves as the key.
        void* handle = c.get();
        _live.emplace(handle, std::move(c));
        return handle;
    }
    // Returns a share of the ownership, so a context that another thread destroys stays alive
    // until the calls already using it are done. A handle that is not in the map, null included,
    // gives null.
    std::shared_ptr<Context> find(FlyCaptureContext handle)
    {
        std::lock_guard<std::mutex> lock(_m);
        const auto it = _live.find(handle);
        return it == _live.end() ? nullptr : it->second;
    }
    // Looks up and erases under one lock: when two threads destroy the same handle, one gets the
    // context and the other gets null.
    std::shared_ptr<Context> take(FlyCaptureContext handle)
    {
        std::lock_guard<std::mutex> lock(_m);
        const auto it = _live.find(handle);
        if (it == _live.end()) return nullptr;
        auto c = std::move(it->second);
        _live.erase(it);
        return c;
    }

private:
    std::mutex _m;
    std::map<void*, std::shared_ptr<Context>> _live;
};

// The SDK's thread that hands bus events to the registered callbacks.
class Dispatcher {
public:
    // The first callback change or context destruction creates the dispatcher, which starts its
    // thread and begins listening to the bus. Events from before that are not queued.
    static Dispatcher& instance()
    {
        static Dispatcher dispatcher;
        return dispatcher;
    }

    // A registration is the triple of owner, callback and parameter, so one function may be
    // registered several times with different parameters or contexts. Messages already queued do
    // not reach a new entry, because each carries the recipients of its own moment.
    FlyCaptureError add(const void* owner, FlyCaptureCallback callback, void* param)
    {
        std::lock_guard<std::mutex> lock(_state->m);
        for (const Entry& e : _state->entries)
            if (e.owner == owner && e.callback == callback && e.param == param)
                return FLYCAPTURE_CALLBACK_ALREADY_REGISTERED;
        _state->entries.push_back(Entry{owner, callback, param});
        return FLYCAPTURE_OK;
    }

    // Once this returns to a thread other than the dispatcher's, the callback is no longer running
    // for this entry and will not be called again, so the host may release what param points to.
    FlyCaptureError remove(const void* owner, FlyCaptureCallback callback, void* param)
    {
        std::unique_lock<std::mutex> lock(_state->m);
        auto& es = _state->entries;
        const auto it = std::find_if(es.begin(), es.end(), [&](const Entry& e) {
            return e.owner == owner && e.callback == callback && e.param == param;
        });
        if (it == es.end()) return FLYCAPTURE_CALLBACK_NOT_REGISTERED;
        es.erase(it);
        // The wait gives up the mutex, but the entry is already gone, so a message handled
        // meanwhile cannot pick it up.
        waitIdle(lock);
        return FLYCAPTURE_OK;
    }

    // Drops the registrations of a context that is being destroyed; having none is not an error.
    // The wait covers any running callback, even one of another context, because there is a single
    // dispatching flag.
    void removeAll(const void* owner)
    {
        std::unique_lock<std::mutex> lock(_state->m);
        auto& es = _state->entries;
        es.erase(
            std::remove_if(es.begin(), es.end(), [&](const Entry& e) { return e.owner == owner; }),
            es.end());
        waitIdle(lock);
    }

private:
    struct Entry {
        // The address of the Context, used as a key and never dereferenced here.
        const void* owner;
        FlyCaptureCallback callback;
        void* param;
        bool operator==(const Entry& o) const
        {
            return owner == o.owner && callback == o.callback && param == o.param;
        }
    };
    struct Message {
        int message;
        std::uint32_t parameter;
        std::vector<Entry> recipients;  // registered when it happened
    };
    // Everything the bus listener and the dispatcher's thread share, guarded by m. It lives in a
    // shared_ptr of its own so that the listener can refer to it weakly.
    struct State {
        std::mutex m;
        std::condition_variable cv;
        std::deque<Message> queue;
        std::vector<Entry> entries;
        // True while callbacks run with m released; waitIdle() waits for it to fall.
        bool dispatching = false;
        bool stop = false;
    };

    Dispatcher() : _state(std::make_shared<State>())
    {
        // The listener captures this weak pointer and not the dispatcher: an event that arrives
        // once the state is gone finds it expired and does nothing.
        std::weak_ptr<State> weak = _state;
        _listener = simBus().addListener(
            [weak](camsim::BusMessage message, std::uint32_t parameter) {
                if (auto s = weak.lock()) {
                    // A callback hears what happens while it is registered.
                    std::lock_guard<std::mutex> lock(s->m);
                    // With nobody registered the event is dropped, so the queue does not grow for
                    // a host without callbacks.
                    if (s->entries.empty()) return;
                    // The event is only queued here. The host's callbacks run later on the
                    // dispatcher's thread, not inside the bus call that raised the event.
                    s->queue.push_back(Message{static_cast<int>(message), parameter, s->entries});
                    s->cv.notify_all();
                }
            });
        _thread = std::thread([this] { run(); });
        // waitIdle() reads this from callbacks. No callback can be registered before instance()
        // returns, so the id is in place by then.
        _threadId = _thread.get_id();
    }

    ~Dispatcher()
    {
        // The listener goes first so that the bus stops feeding the queue; then the thread is told
        // to stop, and joined before the members are destroyed.
        simBus().removeListener(_listener);
        {
            std::lock_guard<std::mutex> lock(_state->m);
            // Set under the mutex, so the change cannot slip in between the thread's test of the
            // condition and its sleep, where the wake-up would be lost.
            _state->stop = true;
        }
        _state->cv.notify_all();
        _thread.join();
    }

    // A removal returns once no callback runs, unless it comes from one.
    void waitIdle(std::unique_lock<std::mutex>& lock)
    {
        // On the dispatcher's own thread the wait would never end: dispatching stays true until
        // the very callback that asks has returned.
        if (std::this_thread::get_id() == _threadId) return;
        _state->cv.wait(lock, [&] { return !_state->dispatching; });
    }

    // Handles one message at a time in order of arrival. The mutex is held except while waiting
    // and while callbacks run, so a callback may itself add or remove registrations.
    void run()
    {
        State& s = *_state;
        std::unique_lock<std::mutex> lock(s.m);
        for (;;) {
            s.cv.wait(lock, [&] { return s.stop || !s.queue.empty(); });
            // Tested before the queue, so messages still waiting at shutdown are discarded.
            if (s.stop) return;
            const Message message = std::move(s.queue.front());
            s.queue.pop_front();
            // A call needs registration both when the event happened and now. If A and B were
            // registered at the event and B has been removed since, only A is called; a C added
            // since is not among the recipients.
            std::vector<Entry> calls;  // those still registered
            for (const Entry& e : message.recipients)
                if (std::find(s.entries.begin(), s.entries.end(), e) != s.entries.end())
                    calls.push_back(e);
            // Must be set before the unlock. Otherwise a removal could take the mutex, find
            // nothing running and return just before its callback is called.
            s.dispatching = true;
            lock.unlock();
            for (const Entry& e : calls) e.callback(e.param, message.message, message.parameter);
            lock.lock();
            s.dispatching = false;
            // Wakes the removals blocked in waitIdle().
            s.cv.notify_all();
        }
    }

    std::shared_ptr<State> _state;
    int _listener = 0;
    std::thread _thread;
    std::thread::id _threadId;
};

// The switch has no default, so a compiler can warn when a new Status lacks a case; a value
// outside the listed ones ends up as FLYCAPTURE_FAILED.
FlyCaptureError toError(Status s)
{
    switch (s) {
        case Status::Ok:
            return FLYCAPTURE_OK;
        case Status::InvalidArgument:
            return FLYCAPTURE_INVALID_ARGUMENT;
        case Status::OutOfRange:
            return FLYCAPTURE_OUT_OF_RANGE;
        case Status::NotPresent:
            return FLYCAPTURE_PROPERTY_NOT_PRESENT;
        case Status::Busy:
            return FLYCAPTURE_CAMERA_BUSY;
        case Status::NotStreaming:
            return FLYCAPTURE_NOT_STARTED;
        case Status::Timeout:
            return FLYCAPTURE_TIMEOUT;
        case Status::Unplugged:
            return FLYCAPTURE_DEVICE_REMOVED;
    }
    return FLYCAPTURE_FAILED;
}

// An injected failure of this call, of the bus or of the context's camera.
bool injected(const char* function, const std::shared_ptr<camsim::Camera>& camera,
              FlyCaptureError& error)
{
    int code = 0;
    // The bus is asked first, and when it yields a failure the camera is not asked. A null camera
    // is allowed and leaves the bus alone.
    if (simBus().faults().take(function, code) ||
        (camera && camera->faults().take(function, code))) {
        LOG4CPLUS_DEBUG(camsim::g_camSimLogger, function << ": injected failure " << code);
        // The code goes to the host as it is, without toError(), so a scenario can produce any
        // error number. error is written only when the result is true.
        error = code;
        return true;
    }
    return false;
}

// The context of a handle and its camera, after the injected failures; an
// error when the handle is not a context, or (needCamera) the context has no
// camera or the camera is gone.
struct Call {
    // Both are shared for the length of the call, so a destroy on another thread cannot free them
    // midway.
    std::shared_ptr<Context> context;
    std::shared_ptr<camsim::Camera> camera;
    // context and camera can be filled in even when this reports an error; flycaptureStop depends
    // on that to wind down a stream whose camera is gone.
    FlyCaptureError error = FLYCAPTURE_OK;
};

// The order decides which error wins: an unknown handle comes before an injected failure, and that
// comes before a missing or unplugged camera. With needCamera false, camera may be null on
// success, so such callers must not use it unchecked.
Call begin(FlyCaptureContext handle, const char* function, bool needCamera = true)
{
    Call call;
    call.context = Registry::instance().find(handle);
    if (!call.context) {
        call.error = FLYCAPTURE_INVALID_CONTEXT;
        return call;
    }
    {
        // Held only for the copy. Callers lock m again themselves, and a std::mutex cannot be
        // locked twice by one thread.
        std::lock_guard<std::mutex> lock(call.context->m);
        call.camera = call.context->camera;
    }
    if (injected(function, call.camera, call.error)) return call;
    if (needCamera && !call.camera)
        call.error = FLYCAPTURE_NOT_INITIALIZED;
    else if (needCamera && !call.camera->isPlugged())
        call.error = FLYCAPTURE_DEVICE_REMOVED;
    return call;
}

// Accepts the five properties known here. The cast requires the API constants to have the same
// values as the camsim enumerators. On false, id is left unwritten and must not be read.
bool propertyOf(int property, camsim::PropertyId& id)
{
    switch (property) {
        case FLYCAPTURE_BRIGHTNESS:
        case FLYCAPTURE_AUTO_EXPOSURE:
        case FLYCAPTURE_SHUTTER:
        case FLYCAPTURE_GAIN:
        case FLYCAPTURE_FRAME_RATE:
            id = static_cast<camsim::PropertyId>(property);
            return true;
        default:
            return false;
    }
}

// Writes an optional output; a null pointer means the host does not want the value. T is deduced
// from both arguments, so the value must have exactly the pointed-to type, hence the casts at some
// calls.
template <class T>
void put(T* out, T value)
{
    if (out) *out = value;
}

// The single-register calls take offsets from this base. The block calls take a full low address
// and do not come through here.
std::uint32_t registerAddress(std::uint32_t offset)
{
    return camsim::reg::kIidcBase + offset;  // wraps within 32 bits
}

}  // namespace

extern "C" {

// The texts are string literals: the host must not free them, and they stay valid. A code without
// a case, such as an unlisted injected one, gives the default text.
const char* flycaptureErrorToString(FlyCaptureError error)
{
    switch (error) {
        case FLYCAPTURE_OK:
            return "success";
        case FLYCAPTURE_FAILED:
            return "the call failed";
        case FLYCAPTURE_INVALID_ARGUMENT:
            return "invalid argument";
        case FLYCAPTURE_INVALID_CONTEXT:
            return "invalid context";
        case FLYCAPTURE_NOT_INITIALIZED:
            return "the context is not initialised on a camera";
        case FLYCAPTURE_ALREADY_INITIALIZED:
            return "the context is already initialised";
        case FLYCAPTURE_NOT_STARTED:
            return "the image stream is not started";
        case FLYCAPTURE_ALREADY_STARTED:
            return "the image stream is already started";
        case FLYCAPTURE_PROPERTY_NOT_PRESENT:
            return "property not present on the camera";
        case FLYCAPTURE_OUT_OF_RANGE:
            return "value out of range";
        case FLYCAPTURE_DEVICE_REMOVED:
            return "the camera is no longer on the bus";
        case FLYCAPTURE_CAMERA_BUSY:
            return "the camera streams to another context";
        case FLYCAPTURE_NO_SUCH_CAMERA:
            return "no camera at that bus index";
        case FLYCAPTURE_CALLBACK_ALREADY_REGISTERED:
            return "callback already registered";
        case FLYCAPTURE_CALLBACK_NOT_REGISTERED:
            return "callback not registered";
        case FLYCAPTURE_TIMEOUT:
            return "grab time-out";
        default:
            return "unknown error";
    }
}

FlyCaptureError flycaptureCreateContext(FlyCaptureContext* pContext)
{
    // Left unset, because injected() fills it in whenever it returns true. The injected failure is
    // tested first and so wins over a null pointer.
    FlyCaptureError error;
    if (injected("flycaptureCreateContext", nullptr, error)) return error;
    if (!pContext) return FLYCAPTURE_INVALID_ARGUMENT;
    *pContext = Registry::instance().add(std::make_shared<Context>());
    return FLYCAPTURE_OK;
}

// Takes the handle out of the registry first, so new calls fail with an invalid context, then
// silences the callbacks, and only then ends the stream. Calls already under way keep the Context
// alive through their own share.
FlyCaptureError flycaptureDestroyContext(FlyCaptureContext context)
{
    const Call call = begin(context, "flycaptureDestroyContext", false);
    if (call.error) return call.error;
    const std::shared_ptr<Context> c = Registry::instance().take(context);
    // begin() found the context, but another thread may have destroyed it since.
    if (!c) return FLYCAPTURE_INVALID_CONTEXT;
    // Called with the context's mutex free: this may wait for a running callback, and that
    // callback may be inside an API call that needs the mutex.
    Dispatcher::instance().removeAll(c.get());
    std::shared_ptr<camsim::Camera> camera;
    std::shared_ptr<camsim::FrameRing> ring;
    {
        std::lock_guard<std::mutex> lock(c->m);
        camera = c->camera;
        ring = c->ring;
    }
    // The ring remains after flycaptureStop, so this also runs for a context whose stream has
    // already been stopped.
    if (ring) {
        if (camera) camera->stopStream(ring.get());
        ring->close(Status::NotStreaming);
    }
    return FLYCAPTURE_OK;
}

// Binds the context to one camera for the rest of its life: no call here unbinds it, and a second
// attempt gives FLYCAPTURE_ALREADY_INITIALIZED. No stream starts and no ring is made yet.
FlyCaptureError flycaptureInitializePlus(FlyCaptureContext context, unsigned int busIndex,
                                         unsigned int buffers, unsigned char** ppBuffers)
{
    Call call = begin(context, "flycaptureInitializePlus", false);
    if (call.error) return call.error;
    // Buffers supplied by the host are not accepted, so ppBuffers must be null; the ring needs at
    // least one buffer.
    if (ppBuffers || buffers == 0) return FLYCAPTURE_INVALID_ARGUMENT;
    const auto cameras = simBus().cameras();
    // The index is a position in the bus's current list, the same list that fills the enumeration
    // records. With two cameras, 0 and 1 are valid.
    if (busIndex >= cameras.size()) return FLYCAPTURE_NO_SUCH_CAMERA;
    // begin() could not ask the camera of an unbound context for injected failures, so the chosen
    // camera gets its turn here.
    if (injected("flycaptureInitializePlus", cameras[busIndex], call.error)) return call.error;
    std::lock_guard<std::mutex> lock(call.context->m);
    // Tested under the same lock that covers the binding, so two threads cannot both bind the
    // context.
    if (call.context->camera) return FLYCAPTURE_ALREADY_INITIALIZED;
    call.context->camera = cameras[busIndex];
    call.context->buffers = buffers;
    return FLYCAPTURE_OK;
}

FlyCaptureError flycaptureBusCameraCount(unsigned int* pCount)
{
    FlyCaptureError error;
    if (injected("flycaptureBusCameraCount", nullptr, error)) return error;
    if (!pCount) return FLYCAPTURE_INVALID_ARGUMENT;
    *pCount = static_cast<unsigned int>(simBus().cameras().size());
    return FLYCAPTURE_OK;
}

// *pSize is the capacity on entry and the number of records written on return. With two cameras, a
// capacity of 4 comes back as 2 and a capacity of 1 stays 1. A capacity of 0 allows null pRecords
// but reports 0, so the total has to come from flycaptureBusCameraCount.
FlyCaptureError flycaptureBusEnumerateCamerasEx(FlyCaptureCameraRecord* pRecords,
                                                unsigned int* pSize)
{
    FlyCaptureError error;
    if (injected("flycaptureBusEnumerateCamerasEx", nullptr, error)) return error;
    if (!pSize || (*pSize > 0 && !pRecords)) return FLYCAPTURE_INVALID_ARGUMENT;
    const auto cameras = simBus().cameras();
    const unsigned int n =
        std::min<unsigned int>(*pSize, static_cast<unsigned int>(cameras.size()));
    for (unsigned int i = 0; i < n; ++i) {
        const camsim::CameraDescription& d = cameras[i]->description();
        FlyCaptureCameraRecord& r = pRecords[i];
        std::memset(&r, 0, sizeof r);
        r.serialNumber = d.serial;
        // strncpy adds no terminator when it cuts a long name. Copying at most size - 1 bytes
        // leaves the last zero of the memset in place.
        std::strncpy(r.modelName, d.model.c_str(), sizeof r.modelName - 1);
        std::strncpy(r.vendorName, d.vendor.c_str(), sizeof r.vendorName - 1);
        r.busNumber = d.bus;
    }
    *pSize = n;
    return FLYCAPTURE_OK;
}

// Needs no camera, so a host can listen for bus events before it initialises the context. Removal
// can block while a callback runs.
FlyCaptureError flycaptureModifyCallback(FlyCaptureContext context, FlyCaptureCallback callback,
                                         void* pParam, bool bAdd)
{
    Call call = begin(context, "flycaptureModifyCallback", false);
    if (call.error) return call.error;
    if (!callback) return FLYCAPTURE_INVALID_ARGUMENT;
    Dispatcher& d = Dispatcher::instance();
    return bAdd ? d.add(call.context.get(), callback, pParam)
                : d.remove(call.context.get(), callback, pParam);
}

FlyCaptureError flycaptureQueryCustomImageEx(FlyCaptureContext context, unsigned int mode,
                                             bool* pbAvailable, unsigned int* pMaxWidth,
                                             unsigned int* pMaxHeight, unsigned int* pUnitWidth,
                                             unsigned int* pUnitHeight, unsigned int* pUnitLeft,
                                             unsigned int* pUnitTop, unsigned int* pPixelFormats)
{
    Call call = begin(context, "flycaptureQueryCustomImageEx");
    if (call.error) return call.error;
    // Unlike the property getters, this call requires all of its outputs.
    if (!pbAvailable || !pMaxWidth || !pMaxHeight || !pUnitWidth || !pUnitHeight || !pUnitLeft ||
        !pUnitTop || !pPixelFormats)
        return FLYCAPTURE_INVALID_ARGUMENT;
    const camsim::Format7Description& f = call.camera->description().format7;
    // Only mode 0 can exist. Another mode is not an error: the call succeeds, with false and zeros
    // in the outputs.
    const bool available = mode == 0 && f.available;
    *pbAvailable = available;
    *pMaxWidth = available ? f.maxWidth : 0;
    *pMaxHeight = available ? f.maxHeight : 0;
    *pUnitWidth = available ? f.unitWidth : 0;
    *pUnitHeight = available ? f.unitHeight : 0;
    *pUnitLeft = available ? f.unitLeft : 0;
    *pUnitTop = available ? f.unitTop : 0;
    *pPixelFormats = available ? f.pixelFormats : 0;
    return FLYCAPTURE_OK;
}

FlyCaptureError flycaptureGetCustomImagePacketInfo(FlyCaptureContext context, unsigned int mode,
                                                   unsigned int width, unsigned int height,
                                                   uint32_t pixelFormat,
                                                   FlyCapturePacketInfo* pInfo)
{
    Call call = begin(context, "flycaptureGetCustomImagePacketInfo");
    if (call.error) return call.error;
    const camsim::Format7Description& f = call.camera->description().format7;
    if (!pInfo || mode != 0 || !f.available) return FLYCAPTURE_INVALID_ARGUMENT;
    // The equality tests admit exactly one format, so a mask that combines both is refused; the
    // camera's own mask must then contain it.
    if ((pixelFormat != FLYCAPTURE_MONO8 && pixelFormat != FLYCAPTURE_MONO16) ||
        !(f.pixelFormats & pixelFormat))
        return FLYCAPTURE_INVALID_ARGUMENT;
    // Zero needs its own test, since 0 % unit is 0 and would pass as a multiple. With a unit width
    // of 8, 640 is accepted and 644 is refused for its remainder of 4.
    if (width == 0 || height == 0 || width > f.maxWidth || height > f.maxHeight ||
        width % f.unitWidth || height % f.unitHeight)
        return FLYCAPTURE_INVALID_ARGUMENT;
    pInfo->minBytesPerPacket = f.packetUnit;
    pInfo->maxBytesPerPacket = call.camera->maxPacketSize(width, height, pixelFormat);
    return FLYCAPTURE_OK;
}

// Starts a stream into a ring of the buffer count given at initialisation. The image geometry,
// mode and packet size are not checked here; they go to startStream(), whose Status becomes the
// result.
FlyCaptureError flycaptureStartCustomImagePacket(FlyCaptureContext context, unsigned int mode,
                                                 unsigned int left, unsigned int top,
                                                 unsigned int width, unsigned int height,
                                                 unsigned int bytesPerPacket, uint32_t pixelFormat)
{
    Call call = begin(context, "flycaptureStartCustomImagePacket");
    if (call.error) return call.error;
    Context& c = *call.context;
    // Held to the end, so two starts on one context run one after the other, and a stop or grab
    // sees the state either before or after the start.
    std::lock_guard<std::mutex> lock(c.m);
    // Both are needed: a stream that ended on the camera's side leaves started set, and the
    // context may then start again without a flycaptureStop in between.
    if (c.started && call.camera->isStreaming()) return FLYCAPTURE_ALREADY_STARTED;
    // Used for sizing the ring. Any format other than MONO16 counts as one byte here, and the
    // format itself still goes to startStream().
    const std::uint32_t bytesPerPixel = pixelFormat == FLYCAPTURE_MONO16 ? 2 : 1;
    camsim::StreamSettings s;
    s.mode = mode;
    s.left = left;
    s.top = top;
    s.width = width;
    s.height = height;
    s.bytesPerPacket = bytesPerPacket;
    s.pixelFormat = pixelFormat;
    // The buffers of the previous stream serve again when they fit; a host
    // unlocks everything before it starts again.
    std::shared_ptr<camsim::FrameRing> ring = c.ring;
    // rowBytes() tells the formats apart when the dimensions agree: at width 640, MONO8 rows take
    // 640 bytes and MONO16 rows 1280, so a change of format gets a new ring.
    if (ring && ring->size() == c.buffers && ring->columns() == width && ring->rows() == height &&
        ring->rowBytes() == width * bytesPerPixel)
        ring->reopen();
    else
        ring = std::make_shared<camsim::FrameRing>(c.buffers, width, height, bytesPerPixel);
    const Status status = call.camera->startStream(s, ring);
    if (status != Status::Ok) return toError(status);
    // The context changes only after the camera has accepted the stream. On failure it keeps its
    // former ring. Replacing the ring gives up the context's share of the old one, so pixels from
    // it must no longer be in use.
    c.ring = ring;
    c.started = true;
    return FLYCAPTURE_OK;
}

FlyCaptureError flycaptureStop(FlyCaptureContext context)
{
    Call call = begin(context, "flycaptureStop");
    // A removed camera does not end the call here: the context still has to leave the started
    // state and close its ring. Other errors return at once.
    if (!call.camera || (call.error && call.error != FLYCAPTURE_DEVICE_REMOVED)) return call.error;
    std::shared_ptr<camsim::FrameRing> ring;
    {
        std::lock_guard<std::mutex> lock(call.context->m);
        if (!call.context->started) return call.error ? call.error : FLYCAPTURE_NOT_STARTED;
        // Cleared under the lock, so when two threads stop together, one does the work and the
        // other gets FLYCAPTURE_NOT_STARTED. The ring stays in the context, so images still locked
        // can be unlocked later.
        call.context->started = false;
        ring = call.context->ring;
    }
    call.camera->stopStream(ring.get());
    ring->close(Status::NotStreaming);
    // Either success or FLYCAPTURE_DEVICE_REMOVED, the latter although the stream has been wound
    // down.
    return call.error;
}

// Needs no camera. The limit is read at the start of each grab, so a grab already waiting keeps
// the one it began with. Zero is stored as a limit of 0 ms and is not the same as no limit.
FlyCaptureError flycaptureSetGrabTimeoutEx(FlyCaptureContext context, uint32_t timeoutMs)
{
    Call call = begin(context, "flycaptureSetGrabTimeoutEx", false);
    if (call.error) return call.error;
    std::lock_guard<std::mutex> lock(call.context->m);
    if (timeoutMs == FLYCAPTURE_INFINITE)
        call.context->timeoutMs.reset();
    else
        call.context->timeoutMs = timeoutMs;
    return FLYCAPTURE_OK;
}

// Fills pImage only on success; after an error its contents are as the host left them.
FlyCaptureError flycaptureLockLatest(FlyCaptureContext context, FlyCaptureImage* pImage)
{
    Call call = begin(context, "flycaptureLockLatest");
    if (call.error) return call.error;
    if (!pImage) return FLYCAPTURE_INVALID_ARGUMENT;
    std::shared_ptr<camsim::FrameRing> ring;
    std::optional<timekeep::Duration> timeout;
    {
        std::lock_guard<std::mutex> lock(call.context->m);
        // A stopped context still has its ring, but it must not be grabbed from, so ring stays
        // null and the call reports FLYCAPTURE_NOT_STARTED.
        if (call.context->started) ring = call.context->ring;
        if (call.context->timeoutMs) timeout = timekeep::fromMs(*call.context->timeoutMs);
    }
    if (!ring) return FLYCAPTURE_NOT_STARTED;
    camsim::LockedFrame frame;
    // The context's mutex is free by now, so another thread can call flycaptureStop during the
    // wait. The local share keeps the ring alive meanwhile.
    const Status status = ring->lockLatest(timeout, frame);
    if (status != Status::Ok) return toError(status);
    pImage->rows = static_cast<int>(frame.rows);
    pImage->columns = static_cast<int>(frame.columns);
    pImage->rowIncrement = static_cast<int>(frame.rowBytes);
    // No pixels are copied here: the host gets the frame's own pointer and gives the buffer back
    // by passing bufferIndex to flycaptureUnlock.
    pImage->pData = frame.pixels;
    pImage->pixelFormat = frame.context.bytesPerPixel == 2 ? FLYCAPTURE_MONO16 : FLYCAPTURE_MONO8;
    pImage->bufferIndex = frame.bufferIndex;
    return FLYCAPTURE_OK;
}

// Needs neither a plugged camera nor a running stream, so a host can return its images after a
// stop or a removal. FLYCAPTURE_NOT_STARTED here means that no stream has ever started on this
// context.
FlyCaptureError flycaptureUnlock(FlyCaptureContext context, uint32_t bufferIndex)
{
    Call call = begin(context, "flycaptureUnlock", false);
    if (call.error) return call.error;
    std::shared_ptr<camsim::FrameRing> ring;
    {
        std::lock_guard<std::mutex> lock(call.context->m);
        ring = call.context->ring;
    }
    if (!ring) return FLYCAPTURE_NOT_STARTED;
    return toError(ring->unlock(bufferIndex));
}

// Works after a stop or a removal, like flycaptureUnlock. Once a ring exists it reports success,
// whether or not anything was locked.
FlyCaptureError flycaptureUnlockAll(FlyCaptureContext context)
{
    Call call = begin(context, "flycaptureUnlockAll", false);
    if (call.error) return call.error;
    std::shared_ptr<camsim::FrameRing> ring;
    {
        std::lock_guard<std::mutex> lock(call.context->m);
        ring = call.context->ring;
    }
    if (!ring) return FLYCAPTURE_NOT_STARTED;
    ring->unlockAll();
    return FLYCAPTURE_OK;
}

// An unknown property number gives the same error as one that the camera reports as not present.
// The outputs are written only after the read has succeeded, and each may be null.
FlyCaptureError flycaptureGetCameraProperty(FlyCaptureContext context, int property,
                                            int32_t* pValueA, int32_t* pValueB, bool* pbAuto)
{
    Call call = begin(context, "flycaptureGetCameraProperty");
    if (call.error) return call.error;
    camsim::PropertyId id;
    if (!propertyOf(property, id)) return FLYCAPTURE_PROPERTY_NOT_PRESENT;
    camsim::PropertyValue v;
    const Status s = call.camera->getProperty(id, v);
    if (s != Status::Ok) return toError(s);
    put(pValueA, v.valueA);
    put(pValueB, v.valueB);
    put(pbAuto, v.autoMode);
    return FLYCAPTURE_OK;
}

FlyCaptureError flycaptureSetCameraProperty(FlyCaptureContext context, int property, int32_t valueA,
                                            int32_t valueB, bool bAuto)
{
    Call call = begin(context, "flycaptureSetCameraProperty");
    if (call.error) return call.error;
    camsim::PropertyId id;
    if (!propertyOf(property, id)) return FLYCAPTURE_PROPERTY_NOT_PRESENT;
    camsim::PropertyValue v;
    // Reads the current value first, because this call has no arguments for the one-push and
    // on/off flags; they are written back as read.
    Status s = call.camera->getProperty(id, v);
    if (s != Status::Ok) return toError(s);
    v.valueA = valueA;
    v.valueB = valueB;
    v.autoMode = bAuto;
    return toError(call.camera->setProperty(id, v));
}

FlyCaptureError flycaptureGetCameraPropertyEx(FlyCaptureContext context, int property,
                                              bool* pbOnePush, bool* pbOnOff, bool* pbAuto,
                                              int32_t* pValueA, int32_t* pValueB)
{
    Call call = begin(context, "flycaptureGetCameraPropertyEx");
    if (call.error) return call.error;
    camsim::PropertyId id;
    if (!propertyOf(property, id)) return FLYCAPTURE_PROPERTY_NOT_PRESENT;
    camsim::PropertyValue v;
    const Status s = call.camera->getProperty(id, v);
    if (s != Status::Ok) return toError(s);
    put(pbOnePush, v.onePush);
    put(pbOnOff, v.onOff);
    put(pbAuto, v.autoMode);
    put(pValueA, v.valueA);
    put(pValueB, v.valueB);
    return FLYCAPTURE_OK;
}

// Takes both flags, the mode and both values from the host, so it needs no read beforehand, unlike
// flycaptureSetCameraProperty.
FlyCaptureError flycaptureSetCameraPropertyEx(FlyCaptureContext context, int property,
                                              bool bOnePush, bool bOnOff, bool bAuto,
                                              int32_t valueA, int32_t valueB)
{
    Call call = begin(context, "flycaptureSetCameraPropertyEx");
    if (call.error) return call.error;
    camsim::PropertyId id;
    if (!propertyOf(property, id)) return FLYCAPTURE_PROPERTY_NOT_PRESENT;
    camsim::PropertyValue v;
    v.onePush = bOnePush;
    v.onOff = bOnOff;
    v.autoMode = bAuto;
    v.valueA = valueA;
    v.valueB = valueB;
    return toError(call.camera->setProperty(id, v));
}

// Asks whether a property exists, so an unknown property number is no error here: the call
// succeeds and reports the initial state of r.
FlyCaptureError flycaptureGetCameraPropertyRangeEx(FlyCaptureContext context, int property,
                                                   bool* pbPresent, bool* pbOnePush,
                                                   bool* pbReadOut, bool* pbOnOff, bool* pbAuto,
                                                   bool* pbManual, int32_t* pMin, int32_t* pMax)
{
    Call call = begin(context, "flycaptureGetCameraPropertyRangeEx");
    if (call.error) return call.error;
    camsim::PropertyId id;
    camsim::PropertyRange r;
    camsim::PropertyValue v;
    if (propertyOf(property, id)) {
        Status s = call.camera->propertyRange(id, r);
        if (s != Status::Ok) return toError(s);
        // The value is read only for a property that is present, since reading an absent one could
        // turn this query into an error.
        if (r.present && (s = call.camera->getProperty(id, v)) != Status::Ok) return toError(s);
    }
    put(pbPresent, r.present);
    put(pbOnePush, r.onePush);
    put(pbReadOut, r.readOut);
    // The current on/off state, taken from the value; the other flags come from the range.
    put(pbOnOff, r.present && v.onOff);
    put(pbAuto, r.autoMode);
    put(pbManual, r.manual);
    put(pMin, r.rawMin);
    put(pMax, r.rawMax);
    return FLYCAPTURE_OK;
}

// Requires pValue, unlike the raw getters. The camera works in double, and the result is narrowed
// to float.
FlyCaptureError flycaptureGetCameraAbsProperty(FlyCaptureContext context, int property,
                                               float* pValue)
{
    Call call = begin(context, "flycaptureGetCameraAbsProperty");
    if (call.error) return call.error;
    if (!pValue) return FLYCAPTURE_INVALID_ARGUMENT;
    camsim::PropertyId id;
    if (!propertyOf(property, id)) return FLYCAPTURE_PROPERTY_NOT_PRESENT;
    double value = 0.0;
    const Status s = call.camera->getAbsolute(id, value);
    if (s != Status::Ok) return toError(s);
    *pValue = static_cast<float>(value);
    return FLYCAPTURE_OK;
}

// Passes the value on without a range check here; a refusal by the camera comes back through
// toError().
FlyCaptureError flycaptureSetCameraAbsPropertyEx(FlyCaptureContext context, int property,
                                                 bool bOnePush, bool bOnOff, bool bAuto,
                                                 float value)
{
    Call call = begin(context, "flycaptureSetCameraAbsPropertyEx");
    if (call.error) return call.error;
    camsim::PropertyId id;
    if (!propertyOf(property, id)) return FLYCAPTURE_PROPERTY_NOT_PRESENT;
    return toError(call.camera->setAbsolute(id, value, bOnePush, bOnOff, bAuto));
}

// Like the raw range query, this succeeds for an unknown property. The unit texts are string
// literals, so the host must not free them.
FlyCaptureError flycaptureGetCameraAbsPropertyRange(FlyCaptureContext context, int property,
                                                    bool* pbPresent, float* pMin, float* pMax,
                                                    const char** ppUnits,
                                                    const char** ppUnitAbbreviation)
{
    Call call = begin(context, "flycaptureGetCameraAbsPropertyRange");
    if (call.error) return call.error;
    camsim::PropertyId id;
    camsim::PropertyRange r;
    const char* units = "";
    const char* abbreviation = "";
    if (propertyOf(property, id)) {
        const Status s = call.camera->propertyRange(id, r);
        if (s != Status::Ok) return toError(s);
        switch (id) {
            case camsim::PropertyId::Brightness:
                units = "percent";
                abbreviation = "%";
                break;
            case camsim::PropertyId::AutoExposure:
                units = "exposure value";
                abbreviation = "EV";
                break;
            case camsim::PropertyId::Shutter:
                units = "milliseconds";
                abbreviation = "ms";
                break;
            case camsim::PropertyId::Gain:
                units = "decibels";
                abbreviation = "dB";
                break;
            case camsim::PropertyId::FrameRate:
                units = "frames per second";
                abbreviation = "fps";
                break;
        }
    }
    // A property can be present and yet have no absolute values. It is then reported as not
    // present with limits of 0, while the unit texts are still those of the property.
    const bool present = r.present && r.absolute;
    put(pbPresent, present);
    put(pMin, present ? static_cast<float>(r.absMin) : 0.0f);
    put(pMax, present ? static_cast<float>(r.absMax) : 0.0f);
    put(ppUnits, units);
    put(ppUnitAbbreviation, abbreviation);
    return FLYCAPTURE_OK;
}

// offset counts from the register base, not from address zero; registerAddress() adds the base.
FlyCaptureError flycaptureGetCameraRegister(FlyCaptureContext context, uint32_t offset,
                                            uint32_t* pValue)
{
    Call call = begin(context, "flycaptureGetCameraRegister");
    if (call.error) return call.error;
    if (!pValue) return FLYCAPTURE_INVALID_ARGUMENT;
    return toError(call.camera->readRegister(registerAddress(offset), *pValue));
}

FlyCaptureError flycaptureSetCameraRegister(FlyCaptureContext context, uint32_t offset,
                                            uint32_t value)
{
    Call call = begin(context, "flycaptureSetCameraRegister");
    if (call.error) return call.error;
    return toError(call.camera->writeRegister(registerAddress(offset), value));
}

// The context's camera only supplies the bus number; the write itself goes through the bus and not
// through that camera.
FlyCaptureError flycaptureSetCameraRegisterBroadcast(FlyCaptureContext context, uint32_t offset,
                                                     uint32_t value)
{
    Call call = begin(context, "flycaptureSetCameraRegisterBroadcast");
    if (call.error) return call.error;
    return toError(simBus().broadcastRegister(call.camera->busNumber(),
                                                             registerAddress(offset), value));
}

// The address comes in two parts, 16 high bits and 32 low bits. The high part must be 0xFFFF, and
// the low part is used as given, without the base that the single-register calls add. A null
// buffer is accepted only for zero quadlets.
FlyCaptureError flycaptureReadRegisterBlock(FlyCaptureContext context, unsigned short addressHigh,
                                            uint32_t addressLow, uint32_t* pBuffer,
                                            uint32_t quadlets)
{
    Call call = begin(context, "flycaptureReadRegisterBlock");
    if (call.error) return call.error;
    if (addressHigh != 0xFFFF || (quadlets > 0 && !pBuffer)) return FLYCAPTURE_INVALID_ARGUMENT;
    return toError(call.camera->readBlock(addressLow, pBuffer, quadlets));
}

// Follows the address and buffer rules of flycaptureReadRegisterBlock.
FlyCaptureError flycaptureWriteRegisterBlock(FlyCaptureContext context, unsigned short addressHigh,
                                             uint32_t addressLow, const uint32_t* pBuffer,
                                             uint32_t quadlets)
{
    Call call = begin(context, "flycaptureWriteRegisterBlock");
    if (call.error) return call.error;
    if (addressHigh != 0xFFFF || (quadlets > 0 && !pBuffer)) return FLYCAPTURE_INVALID_ARGUMENT;
    return toError(call.camera->writeBlock(addressLow, pBuffer, quadlets));
}

// Unpacks the time stamp in the first four bytes of an image, which pData must provide. The camera
// is not consulted, so this works on a context without one.
FlyCaptureError flycaptureParseImageTimestamp(FlyCaptureContext context, const unsigned char* pData,
                                              unsigned int* pSeconds, unsigned int* pCount,
                                              unsigned int* pOffset)
{
    Call call = begin(context, "flycaptureParseImageTimestamp", false);
    if (call.error) return call.error;
    if (!pData) return FLYCAPTURE_INVALID_ARGUMENT;
    // Reads the bytes as big-endian whatever the host's byte order. The casts come before the
    // shifts because a byte promotes to int, where a shift by 24 could reach the sign bit.
    const std::uint32_t w = std::uint32_t(pData[0]) << 24 | std::uint32_t(pData[1]) << 16 |
                            std::uint32_t(pData[2]) << 8 | pData[3];
    // Seven bits of seconds, 13 of count and 12 of offset, from the top. The bytes 02 00 10 05
    // form 0x02001005, which gives 1, 1 and 5.
    put(pSeconds, static_cast<unsigned int>(w >> 25));
    put(pCount, static_cast<unsigned int>((w >> 12) & 0x1FFF));
    put(pOffset, static_cast<unsigned int>(w & 0xFFF));
    return FLYCAPTURE_OK;
}

}  // extern "C"
