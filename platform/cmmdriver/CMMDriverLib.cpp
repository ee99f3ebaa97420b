/*
 * Registers two type libraries and the toolbox classes, counts initialisations and live objects,
 * and hands out type information. Registration finds the path of the module holding this code,
 * then loads the libraries from that file by resource number. The object count alone decides the
 * unload answer; the initialisation count has no part in it.
 */
#include "platform/cmmdriver/CMMDriverLib.h"

#include <dlfcn.h>

#include <atomic>
#include <filesystem>

#include <log4cplus/logger.h>
#include <log4cplus/loggingmacros.h>

#include "platform/cmmdriver/CmmDriverLogger.h"
#include "platform/cmmdriver/Geometry_i.h"
#include "platform/cmmdriver/Toolbox.h"

namespace CMMDriverLib {

namespace {

std::atomic<int> g_inits{0};
std::atomic<long> g_objects{0};

// The numbers must match the paths in RegisterHostPackage: the bare path loads resource 1, and the
// suffix "\2" selects resource 2.
const com::EmbeddedTypeLib g_framework(&g_inits, 1, CMMDriverLib_Library());
const com::EmbeddedTypeLib g_geometry(&g_inits, 2, GeometryLib_Library());

std::string ownPath()
{
    Dl_info info{};
    // The address of a variable in this module makes dladdr name the file that contains this code,
    // which may be a shared library and not the executable.
    if (!dladdr(&g_inits, &info) || !info.dli_fname) return {};
    std::error_code ec;
    const auto path = std::filesystem::canonical(info.dli_fname, ec);
    return ec ? std::string(info.dli_fname) : path.string();
}

HRESULT registerOne(const std::string& path, const std::string& dir)
{
    BSTR p = com::toBstr(path);
    BSTR d = com::toBstr(dir);
    ITypeLib* lib = nullptr;
    HRESULT hr = LoadTypeLib(p, &lib);
    // There is a library to release only after a successful load, whereas both strings are freed
    // on either outcome.
    if (SUCCEEDED(hr)) {
        hr = RegisterTypeLib(lib, p, d);
        lib->Release();
    }
    SysFreeString(p);
    SysFreeString(d);
    return hr;
}

}  // namespace

void InitCMMDriverLib()
{
    ++g_inits;
    LOG4CPLUS_DEBUG(logger(), "InitCMMDriverLib");
}

int initCountForTesting() { return g_inits.load(); }

HRESULT CMMDriverLibCanUnloadNow() { return g_objects.load() == 0 ? S_OK : S_FALSE; }

// Construction and destruction must stay paired: one missed decrement would keep the unload answer
// at S_FALSE.
FrameworkObjectHold::FrameworkObjectHold() { detail::frameworkObjectBorn(); }
FrameworkObjectHold::~FrameworkObjectHold() { detail::frameworkObjectGone(); }

namespace detail {
void frameworkObjectBorn() { ++g_objects; }
void frameworkObjectGone() { --g_objects; }
}  // namespace detail

HRESULT RegisterHostPackage()
{
    const std::string path = ownPath();
    const std::string dir = std::filesystem::path(path).parent_path().string();
    HRESULT hr = registerOne(path, dir);
    // Each step runs only if the one before succeeded, so hr ends as the first failure.
    if (SUCCEEDED(hr)) hr = registerOne(path + "\\2", dir);
    if (SUCCEEDED(hr)) hr = RegisterToolboxClasses();
    if (FAILED(hr)) LOG4CPLUS_WARN(logger(), "RegisterHostPackage failed: " << std::hex << hr);
    return hr;
}

HRESULT UnregisterHostPackage()
{
    const com::tlb::Library& f = CMMDriverLib_Library();
    const com::tlb::Library& g = GeometryLib_Library();
    // The results are ignored, so an entry that is not registered does not stop the remaining
    // removals.
    UnRegisterTypeLib(f.libid, f.major, f.minor, f.lcid, SYS_WIN32);
    UnRegisterTypeLib(g.libid, g.major, g.minor, g.lcid, SYS_WIN32);
    UnregisterToolboxClasses();
    return S_OK;
}

com::TypeInfoHolder& protocolTypeInfo()
{
    static com::TypeInfoHolder holder(LIBID_CMMDriverLib, 1, 0, IID_ICMMProtocol);
    return holder;
}

com::TypeInfoHolder& controllerTypeInfo()
{
    static com::TypeInfoHolder holder(LIBID_CMMDriverLib, 1, 0, IID_ICMMCNCController);
    return holder;
}

com::TypeInfoHolder& probeDatabaseTypeInfo()
{
    static com::TypeInfoHolder holder(LIBID_CMMDriverLib, 1, 0, IID_ISimpleProbeDatabase);
    return holder;
}

}  // namespace CMMDriverLib
