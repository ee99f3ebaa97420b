#pragma once

#include <cstdint>
#include <list>
#include <memory>
#include <string>

#include "platform/bcam/BcamException.h"
#include "platform/win/WinTypes.h"

namespace Bcam {

namespace sim {
class Device;
}

struct CSize {
    long cx = 0, cy = 0;
};
struct CPoint {
    long x = 0, y = 0;
};

// Completion function code of a finished grab request.
constexpr int AsyncGrabImage = 21;

// One IEEE-1394 camera of the BCAM API, opened on its device name. Every
// operation raises BcamException on failure (also before Open and after the
// device left the bus). The property objects below are views of this camera.
// The grab operations (GrabImageAsync, Notify, WaitForCompletion) may run on
// another thread than the settings; the rest belongs to one thread.
class CBcam {
public:
    CBcam();
    virtual ~CBcam();  // closes
    CBcam(const CBcam&) = delete;
    CBcam& operator=(const CBcam&) = delete;

    // hWndNotify is accepted and unused: device changes reach the windows
    // registered with RegisterClient.
    void Open(const std::string& deviceName, win::HWND hWndNotify = nullptr);
    // Releases the device, its grab resources and its completion port.
    void Close();
    bool IsOpen() const;

    // The window hears WM_DEVICECHANGE (DBT_DEVICEARRIVAL or
    // DBT_DEVICEREMOVECOMPLETE with a device-interface record) for every
    // camera that comes or goes.
    static void RegisterClient(win::HWND hWnd);
    static void UnregisterClient(win::HWND hWnd);

    class CInfo {
    public:
        std::string VendorName() const;
        std::string ModelName() const;
        std::string CameraFirmwareVersion() const;
        // The name the camera was opened with.
        std::string DeviceName() const;

    private:
        friend class CBcam;
        explicit CInfo(CBcam* owner) : _owner(owner) {}
        CBcam* _owner;
    } Info;

    // IIDC format, mode and frame-rate index; format 7 answers rate -1.
    void GetVideoMode(int& format, int& mode, int& rate) const;
    void SetVideoMode(int format, int mode, int rate);
    // -1 stands for any mode or rate.
    bool IsVideoModeSupported(int format, int mode = -1, int rate = -1) const;

    // A property in raw register units.
    class CScalarProperty {
    public:
        class CRawRegister {
        public:
            unsigned long operator()() const;
            unsigned long Min() const;
            unsigned long Max() const;
            // Refused outside [Min, Max].
            void operator=(unsigned long value);

        private:
            friend class CScalarProperty;
            CRawRegister(CBcam* owner, int id) : _owner(owner), _id(id) {}
            CBcam* _owner;
            int _id;
        } Raw;

    private:
        friend class CBcam;
        CScalarProperty(CBcam* owner, int id) : Raw(owner, id) {}
    };
    CScalarProperty Shutter;
    CScalarProperty Gain;

    class CTrigger {
    public:
        class CBoolControl {
        public:
            bool operator()() const;
            void operator=(bool on);

        private:
            friend class CTrigger;
            explicit CBoolControl(CBcam* owner) : _owner(owner) {}
            CBcam* _owner;
        } OnOff;
        class CMode {
        public:
            int operator()() const;
            void operator=(int mode);  // refused for a mode the camera lacks

        private:
            friend class CTrigger;
            explicit CMode(CBcam* owner) : _owner(owner) {}
            CBcam* _owner;
        } Mode;
        class CPolarity {
        public:
            bool operator()() const;  // true: active high
            void operator=(bool high);

        private:
            friend class CTrigger;
            explicit CPolarity(CBcam* owner) : _owner(owner) {}
            CBcam* _owner;
        } Polarity;
        bool IsModeSupported(int mode) const;

    private:
        friend class CBcam;
        explicit CTrigger(CBcam* owner) : OnOff(owner), Mode(owner), Polarity(owner), _owner(owner)
        {
        }
        CBcam* _owner;
    } Trigger;

    // The format-7 settings of one mode (0 to 7): FormatSeven[mode]; a mode
    // the camera lacks raises "Mode not defined" at the first use.
    class CFormatSeven {
    public:
        class CImagePosition {
        public:
            CPoint operator()() const;
            void operator=(CPoint position);
            CSize Inc() const;

        private:
            friend class CFormatSeven;
            CImagePosition(CBcam* owner, int mode) : _owner(owner), _mode(mode) {}
            CBcam* _owner;
            int _mode;
        } ImagePosition;
        class CImageSize {
        public:
            CSize operator()() const;
            void operator=(CSize size);
            CSize Inc() const;

        private:
            friend class CFormatSeven;
            CImageSize(CBcam* owner, int mode) : _owner(owner), _mode(mode) {}
            CBcam* _owner;
            int _mode;
        } ImageSize;
        class CColorCoding {
        public:
            int operator()() const;
            void operator=(int code);
            bool IsSupported(int code) const;

        private:
            friend class CFormatSeven;
            CColorCoding(CBcam* owner, int mode) : _owner(owner), _mode(mode) {}
            CBcam* _owner;
            int _mode;
        } ColorCoding;
        class CBytePerPacket {
        public:
            unsigned long operator()() const;
            void operator=(unsigned long bytes);
            unsigned long Inc() const;
            unsigned long Max() const;

        private:
            friend class CFormatSeven;
            CBytePerPacket(CBcam* owner, int mode) : _owner(owner), _mode(mode) {}
            CBcam* _owner;
            int _mode;
        } BytePerPacket;
        CSize MaxSize() const;
        // Bytes of one frame: pixels, then room for the smart-feature data.
        unsigned long BytePerFrame() const;

    private:
        friend class CBcam;
        CFormatSeven(CBcam* owner, int mode)
            : ImagePosition(owner, mode),
              ImageSize(owner, mode),
              ColorCoding(owner, mode),
              BytePerPacket(owner, mode),
              _owner(owner),
              _mode(mode)
        {
        }
        CBcam* _owner;
        int _mode;
    };
    class CFormatSevenModes {
    public:
        CFormatSeven operator[](int mode) const { return CFormatSeven(_owner, mode); }

    private:
        friend class CBcam;
        explicit CFormatSevenModes(CBcam* owner) : _owner(owner) {}
        CBcam* _owner;
    } FormatSeven;

    // Grabs. Resources for `count` requests of up to `bufferSize` bytes
    // (packetSize 0: from the current video mode).
    void AllocateResources(unsigned long count, unsigned long bufferSize,
                           unsigned long packetSize = 0);
    // Also drops the completions not yet taken.
    void FreeResources();
    class CContinuousShot {
    public:
        bool operator()() const;
        // On: a frame at each period of the video mode, into the oldest
        // request; frames without a request are lost.
        void operator=(bool on);

    private:
        friend class CBcam;
        explicit CContinuousShot(CBcam* owner) : _owner(owner) {}
        CBcam* _owner;
    } ContinuousShot;
    // Queues a request for the next frame; completes with AsyncGrabImage,
    // error code 0 and `context` once the frame is in `buffer`.
    void GrabImageAsync(void* buffer, unsigned long bufferSize, std::uint32_t context,
                        int flags = 0);
    // Waits without limit for the next completion (requests and
    // notifications, in completion order).
    void WaitForCompletion(int& functionCode, unsigned long& errorCode, std::uint32_t& context);
    void Notify(int functionCode, std::uint32_t context);
    // Pending requests end without completion.
    void Cancel();

    // A quadlet at the 48-bit address (addressHigh << 32 | addressLow).
    std::uint32_t ReadRegister(std::uint16_t addressHigh, std::uint32_t addressLow);
    void WriteRegister(std::uint16_t addressHigh, std::uint32_t addressLow, std::uint32_t value);

private:
    friend class CInfo;
    // The open device; raises when closed or gone, or with a failure injected
    // for the operation (then for its detail, when given).
    sim::Device& device(const char* operation, const char* detail = nullptr) const;

    std::shared_ptr<sim::Device> _device;
    std::string _deviceName;
};

// The API's camera class as the camera servers hold it.
class CBcamExtension : public CBcam {
public:
    CBcamExtension();
    ~CBcamExtension() override;
};

}  // namespace Bcam

// Device names of the cameras present, in bus order.
class CBcamDevMgr {
public:
    static std::list<std::string> DeviceNames();
};
