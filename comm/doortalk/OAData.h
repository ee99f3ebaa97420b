#pragma once

// Enumerations shared by the server and the user side through the
// application-control service (integers on the wire).
class OAData {
public:
    // The workflows that the central controller runs. 10 to 12 are further
    // actions that the user side may request; the server records them as the
    // current action without starting a module.
    enum Actions : int {
        NoAction = 0,
        StereoCalib = 1,
        TipPosCalib = 2,
        TipDirCalib = 3,
        RFDetector = 4,
        RFExtend = 5,
        RBEdit = 6,
        Measure = 7,
        Error = 8,  // an action may always be replaced by it
        ImagePreview = 9,
        FurtherAction10 = 10,
        FurtherAction11 = 11,
        FurtherAction12 = 12,
    };

    // Code of an advice or a requirement to the operator, agreed between the
    // server and the user side.
    enum OAMessages : int {};

    // Log level of a module, as the programs apply it to its logger; any
    // other value is treated as logging off.
    enum LogLevels {
        LOG_OFF = 0,
        LOG_FATAL = 1,  // some programs apply it as off
        LOG_ERROR = 2,
        LOG_WARNING = 3,
        LOG_INFO = 4,
        LOG_DEBUG = 5,
        LOG_TRACE = 6,
    };

    // Index of a module in the log settings; one library logger each.
    enum LogModules {
        MOD_CONDUCTOR = 0,
        MOD_SIGHTKIT = 1,
        MOD_POSEFINDER = 2,
        MOD_DOORTALK = 3,
        MOD_ANALYZER = 4,
        MOD_STIFFSET = 5,
        MOD_GEARHUB = 6,
        MOD_RODGAUGE = 7,
        MOD_GRABMASTER = 8,
        MOD_NETLINK = 9,
        MOD_SPOTKIT = 10,
        MOD_CAMFEED = 11,
    };

    // The settings groups of the server, in the order of its settings store.
    enum SettingTypes : int {
        SETTINGS_CAMERA_PROCESSING = 0,
        SETTINGS_DETECTOR_2D = 1,
        SETTINGS_DETECTOR_3D = 2,
        SETTINGS_PROBE_DETECTOR = 3,
        SETTINGS_STEREO_CALIB = 4,
        SETTINGS_TIP_CALIB = 5,
        SETTINGS_RF_DETECTOR = 6,
        SETTINGS_RB_EDIT = 7,
        SETTINGS_AUTO_MEASURE = 8,  // OmbrelControlSettings
        SETTINGS_LOG = 9,
        SETTINGS_LOG_WORK = 10,
        SETTINGS_SURVEY = 11,
        SETTINGS_OMBREL_MONITOR = 12,
        SETTINGS_FONCTIONALITY = 13,
        SETTINGS_TARGETS_TRACKING = 14,
        SETTINGS_IMAGE_PREVIEW = 15,
        SETTINGS_OIS = 16,
        SETTINGS_COUNT = 17,
    };
};
