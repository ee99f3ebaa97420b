#include "settings/SafeFile.h"

#include <cstdio>
#include <fstream>

#include "settings/PrefStoreLogger.h"

void writeFileReplacing(const std::string& path, const std::function<void(std::ostream&)>& write)
{
    const std::string temp = path + ".tmp";
    try {
        {
            std::ofstream os(temp, std::ios::out | std::ios::binary | std::ios::trunc);
            write(os);
            os.close();
            if (os.fail()) PREFSTORE_THROW("Cannot write settings file " + path);
        }
        if (std::rename(temp.c_str(), path.c_str()) != 0)
            PREFSTORE_THROW("Cannot replace settings file " + path);
    } catch (...) {
        std::remove(temp.c_str());
        throw;
    }
}
