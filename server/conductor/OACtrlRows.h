#pragma once

// Settings groups as the controller and the rows of its module table
// (OACtrl::ModuleRow) read them.

#include "comm/doortalk/OAData.h"
#include "server/conductor/AppSettings.h"
#include "server/conductor/ConductorLog.h"
#include "server/conductor/OACtrl.h"

// A fresh copy of the settings group of `type` from the controller's store.
template <class Group>
Group readSettingsGroup(const OACtrl& ctrl, OAData::SettingTypes type)
{
    if (!ctrl.settings())
        throw ConductorError(__LINE__, "OACtrl",
                             "no settings store for group " + std::to_string(type));
    Group group;
    ctrl.settings()->getSettings(type, &group);
    return group;
}

// Rows of the reflector measurement (measure mode 1).
void addReflectorRows(OACtrl& ctrl);

// Row of the rigid-body editing (action 6).
void addRBEditRows(OACtrl& ctrl);

// Rows of the reference-frame detection (action 4) and extension (action 5).
void addRFRows(OACtrl& ctrl);

// Row of the stereo calibration (action 1).
void addStereoCalibRows(OACtrl& ctrl);

// Row of the image preview (action 9).
void addImagePreviewRows(OACtrl& ctrl);
