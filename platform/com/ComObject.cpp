#include "platform/com/ComObject.h"

namespace com {

HRESULT ClassFactory::QueryInterface(REFIID iid, void** ppv)
{
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    if (iid != IID_IUnknown && iid != IID_IClassFactory) return E_NOINTERFACE;
    *ppv = static_cast<IClassFactory*>(this);
    AddRef();
    return S_OK;
}

ULONG ClassFactory::Release()
{
    const ULONG n = --_refs;
    if (n == 0) delete this;
    return n;
}

HRESULT ClassFactory::CreateInstance(IUnknown* outer, REFIID riid, void** ppv)
{
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    return _creator(outer, riid, ppv);
}

HRESULT ClassFactory::LockServer(BOOL lock)
{
    if (lock) _module.lock();
    else _module.unlock();
    return S_OK;
}

ServerModule::ServerModule(std::vector<ClassEntry> classes)
    : _classes(std::move(classes)), _factories(_classes.size(), nullptr)
{
}

ServerModule::~ServerModule() { term(); }

HRESULT ServerModule::getClassObject(REFCLSID clsid, REFIID riid, void** ppv)
{
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    for (size_t k = 0; k < _classes.size(); ++k) {
        const ClassEntry& e = _classes[k];
        if (!e.creator || e.clsid != clsid) continue;
        IClassFactory* factory = nullptr;
        {
            std::lock_guard<std::mutex> lock(_tableLock);
            if (!_factories[k]) {
                if (_failNextFactory) {
                    _failNextFactory = false;
                    return E_OUTOFMEMORY;
                }
                auto* made = new (std::nothrow) ClassFactory(_lock, e.creator);
                if (!made) return E_OUTOFMEMORY;
                made->AddRef();
                _factories[k] = made;
            }
            factory = _factories[k];
        }
        return factory->QueryInterface(riid, ppv);
    }
    return CLASS_E_CLASSNOTAVAILABLE;
}

HRESULT ServerModule::registerClasses(const std::map<std::string, std::string>& replacements)
{
    for (const ClassEntry& e : _classes) {
        if (!e.script) continue;
        const HRESULT hr = updateRegistry(*e.script, true, replacements);
        if (FAILED(hr)) return hr;
    }
    return S_OK;
}

void ServerModule::unregisterClasses(const std::map<std::string, std::string>& replacements)
{
    for (const ClassEntry& e : _classes)
        if (e.script) updateRegistry(*e.script, false, replacements);
}

void ServerModule::term()
{
    std::lock_guard<std::mutex> lock(_tableLock);
    for (auto& f : _factories) {
        if (f) f->Release();
        f = nullptr;
    }
}

}  // namespace com
