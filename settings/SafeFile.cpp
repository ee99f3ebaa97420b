/*
 * Turns the status of the platform's safe save into a plain return or an Error that names the
 * path.
 */
#include "settings/SafeFile.h"

#include <fstream>

#include "platform/win/SafeSave.h"
#include "settings/PrefStoreLogger.h"

void writeFileReplacing(const std::string& path, const std::function<void(std::ostream&)>& write)
{
    switch (win::safeSave(path, write)) {
        case win::SaveStatus::Ok:
            return;
        case win::SaveStatus::CannotCreate: {
            std::ofstream failed;
            failed.setstate(std::ios::failbit);
            write(failed);
            // Reached when write accepted the failed stream without throwing; the error after the
            // switch then ends the call.
            break;
        }
        case win::SaveStatus::CannotWrite:
            break;
        case win::SaveStatus::CannotReplace:
            PREFSTORE_THROW("Cannot replace settings file " + path);
    }
    PREFSTORE_THROW("Cannot write settings file " + path);
}
