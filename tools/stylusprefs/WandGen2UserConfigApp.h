#pragma once

#include <memory>
#include <string>

#include "platform/mfc/Afx.h"

class DirectorySettings;

// The stylus program: sets up its settings, log and texts, then runs its
// dialog modally and ends.
class CWandGen2UserConfigApp : public CWinApp {
public:
    CWandGen2UserConfigApp();
    ~CWandGen2UserConfigApp() override;
    BOOL InitInstance() override;

    // The product version of the program's file, cut before a third "."; the
    // special-build text beside it. Both empty when they cannot be read.
    static void readOwnVersion(HINSTANCE instance, std::string& version, std::string& build);

private:
    std::unique_ptr<DirectorySettings> _settings;
};
