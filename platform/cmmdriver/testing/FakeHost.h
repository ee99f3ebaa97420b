#pragma once

#include <string>
#include <vector>

#include "platform/cmmdriver/ProtocolImpl.h"
#include "testing/ComTestSupport.h"

// A host of the CMM-driver framework for tests: it makes a protocol by its
// ProgID in a single-threaded apartment of its own, sets its script,
// connects it, takes CNC controllers and their lock and makes moves, every
// call on its thread as the framework makes them. What reaches the host is
// recorded by the protocol's status (its window calls and delivered points).
namespace cmmhost {

// A class of the test process under `progId` for the life of this object:
// HKCR\<progId>\CLSID (in the current registry store) and the process's
// class table (CoRegisterClassObject), whose factory makes objects with
// `creator`.
class RegisteredClass {
public:
    RegisteredClass(const std::string& progId, const CLSID& clsid, com::Creator creator);
    ~RegisteredClass();
    RegisteredClass(const RegisteredClass&) = delete;
    RegisteredClass& operator=(const RegisteredClass&) = delete;

    // S_OK when both registrations were made.
    HRESULT result() const { return _result; }

private:
    com::ModuleLock _lock;
    com::ClassFactory _factory;
    DWORD _cookie = 0;
    HRESULT _result = E_FAIL;
};

// The framework's CNC protocol base with no hooks of a driver, registered
// as "CmmDriver.BareProtocol" (for tests that need a protocol's status).
class BareProtocolClass : public RegisteredClass {
public:
    static constexpr const char* kProgId = "CmmDriver.BareProtocol";
    BareProtocolClass();
};

// A parent connector of the framework, counting its references:
// GetConnector answers `next`, GetControlledObject `controlled` (each with a
// reference, or `failWith` when set); it answers _IConnectorParent while
// `asParent`, and no member of that interface.
class FakeParentConnector final : public IParentConnector, public _IConnectorParent {
public:
    HRESULT QueryInterface(REFIID iid, void** ppv) override;
    ULONG AddRef() override { return ++refs; }
    ULONG Release() override { return --refs; }
    HRESULT GetConnector(IParentConnector** pp) override;
    HRESULT GetControlledObject(IUnknown** pp) override;
    HRESULT putref_ParentConnector(IParentConnector*) override { return E_NOTIMPL; }
    HRESULT get_ParentConnector(_IConnectorParent**) override { return E_NOTIMPL; }

    IParentConnector* next = nullptr;
    IUnknown* controlled = nullptr;
    HRESULT failWith = S_OK;
    bool asParent = true;
    ULONG refs = 1;
};

class FakeHost {
public:
    FakeHost();
    // Releases the controllers and the protocol on the host's thread.
    ~FakeHost();
    // The same, called on the host's thread (from a message it dispatches).
    void releaseHere();
    FakeHost(const FakeHost&) = delete;
    FakeHost& operator=(const FakeHost&) = delete;

    // The protocol of `progId` (CLSIDFromProgID, CoCreateInstance, then its
    // framework base); the first failing code.
    HRESULT create(const std::string& progId);
    // The configurator's "ScriptFilename" property, through its IDispatch.
    HRESULT setScript(const std::string& path);
    // ICMMProtocol::Connected.
    HRESULT connect(bool connect);

    // A new controller (GetCNCControllingObject); its index, or -1.
    int addController();
    HRESULT lock(int controller);
    HRESULT unlock(int controller);
    bool holdsLock(int controller);
    HRESULT home(int controller, ::status* result);
    HRESULT rapidMoveTo(int controller, double x, double y, double z, ::status* result);
    HRESULT measureTo(int controller, double x, double y, double z, double i, double j, double k, ::status* result);
    HRESULT safeMoveTo(int controller, double x, double y, double z, ::status* result);
    HRESULT touchPoint(int controller, double x, double y, double z, ::status* result);
    // The points X1, Y1, Z1, X2, ... as an array of doubles.
    HRESULT multipointMove(int controller, const std::vector<double>& points, ::status* result);
    HRESULT cancel(int controller);

    // After create: the protocol, its framework base and its status (null
    // before).
    ICMMProtocol* protocol() const { return _protocol; }
    CMMDriverLib::CProtocolImpl* framework() const { return _framework; }
    CMMDriverLib::CThreadSafeCMMProtocolStatus* status() const;

    // f() on the host's thread.
    template <class F>
    auto run(F f) -> decltype(f())
    {
        return _thread.run(f);
    }
    win::DWORD threadId() const { return _thread.id(); }

private:
    ICMMCNCController* controller(int index) const;

    testsupport::StaThread _thread;
    ICMMProtocol* _protocol = nullptr;
    CMMDriverLib::CProtocolImpl* _framework = nullptr;
    std::vector<ICMMCNCController*> _controllers;
};

}  // namespace cmmhost
