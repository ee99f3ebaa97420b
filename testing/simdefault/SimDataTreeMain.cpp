// sim-data-tree <folder> <port>: the data trees of a server and of its
// client libraries under `folder`, for a process started with
// XDG_DATA_HOME=<folder>/data:
//   the registry store <folder>/data/tracker/registry with the server's data
//   path <folder>/server (product "Korvo" 1.1) and the client libraries' data
//   path <folder>/client (product "KorvoViewer" 1.1);
//   <folder>/client/config/configOSP.cfg: the server at 127.0.0.1:<port>.

#include <log4cplus/initializer.h>

#include <boost/filesystem.hpp>
#include <cstdlib>
#include <exception>
#include <fstream>
#include <iostream>
#include <string>

#include "platform/win/Registry.h"
#include "settings/OisSettings.h"
#include "settings/Settings.h"
#include "support/admin/WendrixProductReg.h"

namespace fs = boost::filesystem;

int main(int argc, char** argv)
{
    log4cplus::Initializer logging;
    char* end = nullptr;
    const long port = argc == 3 ? std::strtol(argv[2], &end, 10) : 0;
    if (argc != 3 || *end || port <= 0 || port > 65535) {
        std::cerr << "usage: sim-data-tree <folder> <port>\n";
        return 2;
    }
    try {
        const fs::path folder = fs::absolute(argv[1]);
        const fs::path server = folder / "server", client = folder / "client";
        for (const fs::path& p : {server / "config", server / "lang" / "EN", server / "log",
                                  client / "config", client / "log"})
            fs::create_directories(p);
        win::setRegistryStoreRoot((folder / "data" / "tracker" / "registry").string());

        win::RegKey key = win::RegKey::root(win::RegRoot::LocalMachine);
        for (const char* name : {"SOFTWARE", "Tolvane 3D", "Korvo", "1.1", "CONFIG"})
            win::regCreateKey(key, name, win::RegAccess::ReadWrite, key);
        win::regSetString(key, "ServerAppPath", server.string());
        win::regSetString(key, "Data path", server.string());

        admin::WendrixProductReg reg;
        reg.setModeReadOnly(false);
        reg.setProduct("KorvoViewer");
        reg.setVersion(1, 1);
        reg.setRange(admin::WendrixProductReg::LOCAL_MACHINE);
        reg.setNature(admin::WendrixProductReg::SOFTWARE);
        reg.setDomain(admin::WendrixProductReg::CONFIG);
        reg.open();
        reg.setValue("Data path", client.string());
        reg.close();

        OisSettings settings;
        settings._sServerAddress = "127.0.0.1";
        settings._nCommPort = static_cast<unsigned>(port);
        std::ofstream os((client / "config" / "configOSP.cfg").string(),
                         std::ios::binary | std::ios::trunc);
        save(os, BINARY_ARCHIVE, &settings);
        if (!os) throw std::runtime_error("cannot write configOSP.cfg");
    } catch (const std::exception& e) {
        std::cerr << "sim-data-tree: " << argv[1] << ": " << e.what() << "\n";
        return 1;
    }
    return 0;
}
