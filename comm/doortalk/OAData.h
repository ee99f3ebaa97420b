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

    // The answer to an action request.
    enum Accept : int {
        Accepted = 0,
        RefusedOngoing = 1,   // another action is ongoing
        RefusedNotReady = 2,  // probe, tip, sensor or warm-up state
        Ended = 4,            // the user side closes the action's views
    };

    // The measuring mode; the controller refuses any other value.
    enum OmbrelMode : int {
        ProbeMeasure = 0,
        ReflectorMeasure = 1,
    };

    // Mode of the stereo-head calibration: 0 without a scale-bar trajectory,
    // 1 to 3 with the one the calibration settings name.
    enum SensorCalibMode : int {
        NoTrajectory = 0,
        Trajectory1 = 1,
        Trajectory2 = 2,
        Trajectory3 = 3,
    };

    // Code of an advice or a requirement to the operator, agreed between the
    // server and the user side.
    enum OAMessages : int {};

    // Shot mode of a measurement: 0 tracking (a point per image pair), 1 one
    // shot (one averaged point per click), 2 multi-shot (points while the
    // button is held).
    enum ProbeMode : int {
        Tracking = 0,
        OneShot = 1,
        MultiShot = 2,
    };

    // Result of a rigid-body database operation: the database's own results
    // (0 and 5 success, 1 missing, 2 exists already, 3, 4, 7, 8, 9 other
    // failures) and the controller's 10.
    enum DBResult : int {
        DBSuccess = 0,
        DBNotFound = 1,
        DBAlreadyExists = 2,
        DBFailure3 = 3,
        DBFailure4 = 4,
        DBSuccessToo = 5,
        DBFailure7 = 7,
        DBFailure8 = 8,
        DBFailure9 = 9,
        DBIsReferenceFrame = 10,  // the current reference frame is not deleted
        DBPathRefused = 11,       // a client's path outside the folders the server may use
    };

    // Result of defining the object to detect, computed by the controller.
    enum SetDetectResult : int {
        DetectSet = 0,
    };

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
