#include "clients/setupassist/SetupAssist.h"

#include <log4cplus/logger.h>
#include <log4cplus/loggingmacros.h>

#include <exception>
#include <vector>

#include "clients/setupassist/HostMarkers.h"
#include "platform/msi/Msi.h"
#include "support/admin/FileTools.h"

namespace setupassist {

namespace {

log4cplus::Logger& logger()
{
    static log4cplus::Logger l = log4cplus::Logger::getInstance("SetupAssist");
    return l;
}

bool contains(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

// A product property read into a buffer of `size` characters (cut to fit, as
// the installer does); false when the product or property is unknown.
bool productInfo(const char* code, const char* property, std::size_t size, std::string& text)
{
    std::vector<char> buffer(size, '\0');
    msi::DWORD count = static_cast<msi::DWORD>(size);
    const msi::UINT r = msi::MsiGetProductInfo(code, property, buffer.data(), &count);
    if (r != msi::ERROR_SUCCESS && r != msi::ERROR_MORE_DATA) {
        LOG4CPLUS_ERROR(logger(), "product " << code << ": no " << property << " (" << r << ")");
        return false;
    }
    text = buffer.data();
    return true;
}

// Property 7 of the package's summary; empty when the package cannot be read.
std::string packageTemplate(const std::string& package)
{
    msi::MSIHANDLE summary = 0;
    if (msi::MsiGetSummaryInformation(0, package.c_str(), 0, &summary) != msi::ERROR_SUCCESS) {
        LOG4CPLUS_ERROR(logger(), "cannot read the package " << package);
        return {};
    }
    char buffer[128] = "";
    msi::DWORD count = sizeof buffer;
    msi::UINT type = 0;
    msi::MsiSummaryInfoGetProperty(summary, msi::PID_TEMPLATE, &type, nullptr, nullptr, buffer, &count);
    msi::MsiCloseHandle(summary);
    return buffer;
}

// Copies for one product; true when the last copy made succeeded.
bool placePlugin(const std::string& name, const std::string& source, const std::string& location)
{
    admin::checkFile(source);
    const std::string leaf = admin::getFileLeaf(source);
    const std::string host = admin::getFileDir(location);
    if (contains(name, kHostMarkerA)) return copyWithBackup(source, host + "/plugins/" + leaf);
    if (contains(name, kHostMarkerB) || contains(name, kHostMarkerC))
        return copyWithBackup(source, host + "/" + leaf) &&
               copyWithBackup(source, host + "/DLL/Trovix/" + leaf);
    return false;
}

}  // namespace

bool copyWithBackup(const std::string& source, const std::string& destination)
{
    const std::string backup = destination + ".old";
    bool backedUp = false;
    try {
        if (admin::exist(destination)) {
            admin::checkFile(destination);
            if (admin::exist(backup)) {
                try {
                    admin::eraseFile(backup);
                } catch (const std::exception&) {
                }
            }
            backedUp = admin::renameFile(destination, backup);
        }
    } catch (const std::exception&) {
    }
    if (admin::copyFile(source, destination)) return true;
    if (backedUp) {
        // The previous plug-in goes back, over what the failed copy left.
        try {
            if (admin::exist(destination)) admin::eraseFile(destination);
            admin::renameFile(backup, destination);
        } catch (const std::exception& e) {
            LOG4CPLUS_ERROR(logger(), "cannot restore " << destination << ": " << e.what());
        }
    }
    return false;
}

int runSetup(const CommandTail& command)
{
    if (command.pattern.empty()) return 0;
    bool served = false;
    char code[msi::kProductCodeLength + 1];
    for (msi::DWORD index = 0;; ++index) {
        const msi::UINT r = msi::MsiEnumProducts(index, code);
        if (r == msi::ERROR_NO_MORE_ITEMS) break;
        if (r != msi::ERROR_SUCCESS) {
            LOG4CPLUS_ERROR(logger(), "product enumeration failed (" << r << ")");
            break;
        }
        std::string name, package, location;
        if (!productInfo(code, "ProductName", 1024, name)) continue;
        if (!contains(name, command.pattern)) continue;
        bool excluded = false;
        for (const char* word : kExcludedWords) excluded = excluded || contains(name, word);
        if (excluded) continue;
        if (!productInfo(code, "LocalPackage", 260, package)) continue;
        const bool x64 = contains(packageTemplate(package), "x64");
        if (!productInfo(code, "InstallLocation", 1024, location)) continue;
        if (command.source32.empty()) {
            served = true;
            continue;
        }
        if (x64 && command.source64.empty()) continue;
        const std::string& source = x64 ? command.source64 : command.source32;
        try {
            if (placePlugin(name, source, location)) served = true;
        } catch (const std::exception& e) {
            LOG4CPLUS_ERROR(logger(), "product " << name << ": " << e.what());
            return 0;
        }
    }
    return served ? 1 : 0;
}

}  // namespace setupassist
