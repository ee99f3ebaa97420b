/*
 * Numbers the settings pages and their controls at compile time. An IDD_ value is the key under
 * which a page's source registers its template and with which the page then constructs itself, as
 * ProbeSettPage.cpp does, so it must be unique in the library. Control ids are looked up inside
 * one page's window, so pages may share a number: 2025 serves the stereo, tip, 2D detector, probe
 * pages. Within one page each control needs its own number, because GetDlgItem and OnCommand tell
 * controls apart by it alone. Page ids lie from 2000 to 2017 and control ids from 2020 to 2198.
 */
#pragma once

#include "platform/win/WinTypes.h"

// Ids of the dialog templates of the settings pages and of their controls.
namespace prefpages {

// The connection page.
constexpr win::UINT IDD_OMBREL_SETT_PAGE = 2011;
// The four ids from here to 2087 have their labels 23 higher, in the same order: 2084 goes with
// 2107 and 2087 with 2110.
constexpr win::UINT IDC_OIS_COMMPORT = 2084;
constexpr win::UINT IDC_OIS_TCPIPADD = 2085;
constexpr win::UINT IDC_OIS_LOGID = 2086;
constexpr win::UINT IDC_OIS_SERIAL = 2087;
constexpr win::UINT IDC_OIS_LANG_LABEL = 2105;
// No _LABEL id goes with this one, and it sits between the language label 2105 and the label of
// the port, 2107.
constexpr win::UINT IDC_OIS_LAUNCHSERVER = 2106;
constexpr win::UINT IDC_OIS_COMMPORT_LABEL = 2107;
constexpr win::UINT IDC_OIS_TCPIPADD_LABEL = 2108;
constexpr win::UINT IDC_OIS_LOGID_LABEL = 2109;
constexpr win::UINT IDC_OIS_SERIAL_LABEL = 2110;
constexpr win::UINT IDC_OIS_LANG = 2111;

// The calibration pages: stereo head, stylus tip, rigid-body edition and
// reference-frame detection.
constexpr win::UINT IDD_STEREOCALIB_SETT_PAGE = 2004;
// The numbers of this page come in several runs and the list is not in numeric order; 2046 is the
// one gap between 2043 and 2053, so look for a clash across the whole block before adding an id.
constexpr win::UINT IDC_SC_PROCESS_OC = 2043;
constexpr win::UINT IDC_SC_XY_ACQ_LABEL = 2049;
constexpr win::UINT IDC_SC_XY_ACQ = 2052;
constexpr win::UINT IDC_SC_Z_ACQ_LABEL = 2050;
constexpr win::UINT IDC_SC_Z_ACQ = 2053;
// The two pairs above have the control at label + 3 (2049 and 2052, 2050 and 2053). This pair does
// not: 2051 + 3 would be 2054, but the control is 2047.
constexpr win::UINT IDC_SC_RESIGN_ACQ_LABEL = 2051;
constexpr win::UINT IDC_SC_RESIGN_ACQ = 2047;
// In the two RMS pairs and the two weight pairs below, the control is its label less 8: 2033 and
// 2025, 2036 and 2028.
constexpr win::UINT IDC_SC_EPIPOLAR_RMS_LABEL = 2033;
constexpr win::UINT IDC_SC_EPIPOLAR_RMS = 2025;
constexpr win::UINT IDC_SC_METRIC_RMS_LABEL = 2034;
constexpr win::UINT IDC_SC_METRIC_RMS = 2026;
constexpr win::UINT IDC_SC_SB_LABEL = 2072;
constexpr win::UINT IDC_SC_SB_LIST = 2073;
constexpr win::UINT IDC_SC_EPIPOLAR_WEIGHT_LABEL = 2035;
constexpr win::UINT IDC_SC_EPIPOLAR_WEIGHT = 2027;
constexpr win::UINT IDC_SC_METRIC_WEIGHT_LABEL = 2036;
constexpr win::UINT IDC_SC_METRIC_WEIGHT = 2028;
constexpr win::UINT IDC_SC_ALLOW_FREE = 2044;
constexpr win::UINT IDC_SC_ALLOW_CHOICE = 2045;
// The label follows its list here (2075 after 2074), while the SB pair has the label first (2072,
// then 2073).
constexpr win::UINT IDC_SC_TJ_LABEL = 2075;
constexpr win::UINT IDC_SC_TJ_LIST = 2074;
constexpr win::UINT IDC_SC_SB_INFO_LABEL = 2078;
constexpr win::UINT IDC_SC_SB_INFO = 2048;

constexpr win::UINT IDD_TIPCALIB_SETT_PAGE = 2005;
// Labels count up while controls count down: 2056 goes with 2059 and 2057 with 2058, so a fixed
// offset would pair them wrongly.
constexpr win::UINT IDC_TC_POS_ACQ_LABEL = 2056;
constexpr win::UINT IDC_TC_POS_ACQ = 2059;
constexpr win::UINT IDC_TC_DIR_ACQ_LABEL = 2057;
constexpr win::UINT IDC_TC_DIR_ACQ = 2058;
constexpr win::UINT IDC_TC_RESIGN_LABEL = 2033;
constexpr win::UINT IDC_TC_RESIGN = 2025;
// The control is label + 3 in this pair and the next. 2046 is a label here but the acquisition
// control on the reference-frame page, so a number means nothing without its page.
constexpr win::UINT IDC_TC_RMS_LABEL = 2045;
constexpr win::UINT IDC_TC_RMS = 2048;
constexpr win::UINT IDC_TC_STDEV_LABEL = 2046;
constexpr win::UINT IDC_TC_STDEV = 2049;

constexpr win::UINT IDD_RBEDIT_SETT_PAGE = 2009;
constexpr win::UINT IDC_RBEDIT_DIST_LABEL = 2081;
constexpr win::UINT IDC_RBEDIT_DIST = 2082;
// The order is turned round in this pair: the label is 2190 and the control 2189, whereas the
// distance label 2081 comes before its control 2082.
constexpr win::UINT IDC_RBEDIT_CONFUSED_LABEL = 2190;
constexpr win::UINT IDC_RBEDIT_CONFUSED = 2189;

constexpr win::UINT IDD_RFDETECT_SETT_PAGE = 2006;
// All three pairs of this page have the control at label + 3, from 2043 and 2046 to 2045 and 2048.
constexpr win::UINT IDC_RF_ACQ_LABEL = 2043;
constexpr win::UINT IDC_RF_ACQ = 2046;
constexpr win::UINT IDC_RF_RESIGN_LABEL = 2044;
constexpr win::UINT IDC_RF_RESIGN = 2047;
constexpr win::UINT IDC_RF_RMS_LABEL = 2045;
constexpr win::UINT IDC_RF_RMS = 2048;

// The camera processing page.
constexpr win::UINT IDD_CAMERA_SETT_PAGE = 2014;
// This id and the five from 2044 to 2048 have no _LABEL id of their own, so a list of label ids
// and a list of data ids for this page differ in length.
constexpr win::UINT IDC_CAM_REVERT = 2042;
constexpr win::UINT IDC_CAM_COMP_TEMP = 2044;
constexpr win::UINT IDC_CAM_ADAPT_SHUTTER = 2045;
constexpr win::UINT IDC_CAM_COMP_ECC = 2046;
constexpr win::UINT IDC_CAM_COMP_RETRO = 2047;
constexpr win::UINT IDC_CAM_COMP_MASK = 2048;
// From here to 2149 each label is even and its control is the next number: 2138 goes with 2139,
// 2148 with 2149.
constexpr win::UINT IDC_CAM_SLIDE_TEMP_LABEL = 2138;
constexpr win::UINT IDC_CAM_SLIDE_TEMP = 2139;
constexpr win::UINT IDC_CAM_STB_LABEL = 2140;
constexpr win::UINT IDC_CAM_STB = 2141;
constexpr win::UINT IDC_CAM_MEAN_GREY_LABEL = 2142;
constexpr win::UINT IDC_CAM_MEAN_GREY = 2143;
constexpr win::UINT IDC_CAM_DELAY_LABEL = 2144;
constexpr win::UINT IDC_CAM_DELAY = 2145;
constexpr win::UINT IDC_CAM_ANALYSIS_LABEL = 2146;
constexpr win::UINT IDC_CAM_ANALYSIS = 2147;
constexpr win::UINT IDC_CAM_WORKING_LABEL = 2148;
constexpr win::UINT IDC_CAM_WORKING = 2149;
constexpr win::UINT IDC_CAM_TEMP_GROUP = 2150;
constexpr win::UINT IDC_CAM_EXPOSURE_LABEL = 2151;
constexpr win::UINT IDC_CAM_EXPOSURE = 2152;
constexpr win::UINT IDC_CAM_EXPOSURE_MAX = 2153;
// The label lies far from its control, 2153; the number after that control, 2154, is not used on
// this page.
constexpr win::UINT IDC_CAM_EXPOSURE_MAX_LABEL = 2198;

// The 2D detector page.
constexpr win::UINT IDD_DETECT2D_SETT_PAGE = 2000;
// For the first five controls the label is 6 higher (2020 and 2026, 2024 and 2030), but the blob
// count's label is 8 higher, 2033 for 2025.
constexpr win::UINT IDC_D2D_BIN = 2020;
constexpr win::UINT IDC_D2D_BLOB_MAX = 2021;
constexpr win::UINT IDC_D2D_BLOB_MIN = 2022;
constexpr win::UINT IDC_D2D_ASPECT_RATIO = 2023;
constexpr win::UINT IDC_D2D_BW_RATIO = 2024;
constexpr win::UINT IDC_D2D_BLOB_COUNT = 2025;
constexpr win::UINT IDC_D2D_BIN_LABEL = 2026;
constexpr win::UINT IDC_D2D_BLOB_MAX_LABEL = 2027;
constexpr win::UINT IDC_D2D_BLOB_MIN_LABEL = 2028;
constexpr win::UINT IDC_D2D_ASPECT_RATIO_LABEL = 2029;
constexpr win::UINT IDC_D2D_BW_RATIO_LABEL = 2030;
// BINLABEL is part of the item's name; only the last _LABEL marks the text, and the control it
// belongs to is 2032.
constexpr win::UINT IDC_D2D_BINLABEL_ENC_LABEL = 2031;
constexpr win::UINT IDC_D2D_BINLABEL_ENC = 2032;
constexpr win::UINT IDC_D2D_BLOB_COUNT_LABEL = 2033;
constexpr win::UINT IDC_D2D_GAUSS_MODEL = 2034;
constexpr win::UINT IDC_D2D_PAIRING_LABEL = 2036;
constexpr win::UINT IDC_D2D_PAIRING = 2038;
constexpr win::UINT IDC_D2D_SUBPIXEL = 2043;
constexpr win::UINT IDC_D2D_RESIDUALS = 2044;

// The 3D detector page.
constexpr win::UINT IDD_DETECT3D_SETT_PAGE = 2012;
constexpr win::UINT IDC_D3D_PARALLAX_LABEL = 2113;
constexpr win::UINT IDC_D3D_PARALLAX = 2114;
// This pair and the near and far pairs have the control at label - 6: 2027 and 2021, 2029 and
// 2023, 2030 and 2024.
constexpr win::UINT IDC_D3D_DISTID_LABEL = 2027;
constexpr win::UINT IDC_D3D_DISTID = 2021;
constexpr win::UINT IDC_D3D_NEAR_LABEL = 2029;
constexpr win::UINT IDC_D3D_NEAR = 2023;
constexpr win::UINT IDC_D3D_FAR_LABEL = 2030;
constexpr win::UINT IDC_D3D_FAR = 2024;
constexpr win::UINT IDC_D3D_CLIP = 2149;

// The monitor page.
constexpr win::UINT IDD_MONITOR_SETT_PAGE = 2010;
// The order changes within this page: the temperature and gradient controls come just before their
// labels (2080, 2081), while life, analysis and mode have the label first (2095, 2096).
constexpr win::UINT IDC_MON_TEMP_REF_DIFF = 2080;
constexpr win::UINT IDC_MON_TEMP_REF_DIFF_LABEL = 2081;
constexpr win::UINT IDC_MON_TEMP_MIN = 2082;
constexpr win::UINT IDC_MON_TEMP_MIN_LABEL = 2083;
constexpr win::UINT IDC_MON_TEMP_MAX = 2084;
constexpr win::UINT IDC_MON_TEMP_MAX_LABEL = 2085;
constexpr win::UINT IDC_MON_SC_MAX_LIFE_LABEL = 2095;
constexpr win::UINT IDC_MON_SC_MAX_LIFE = 2096;
constexpr win::UINT IDC_MON_ANALYSIS_LABEL = 2097;
constexpr win::UINT IDC_MON_ANALYSIS = 2098;
constexpr win::UINT IDC_MON_HIGH_GRADIENT = 2099;
constexpr win::UINT IDC_MON_HIGH_GRADIENT_LABEL = 2100;
constexpr win::UINT IDC_MON_COMP_MODE_LABEL = 2101;
constexpr win::UINT IDC_MON_COMP_MODE = 2102;
constexpr win::UINT IDC_MON_LOW_GRADIENT = 2103;
constexpr win::UINT IDC_MON_LOW_GRADIENT_LABEL = 2104;
constexpr win::UINT IDC_MON_WARM_MEASURE = 2146;

// The probe detection page.
constexpr win::UINT IDD_PROBE_SETT_PAGE = 2003;
// The first three controls have their labels 8 higher, 2025 with 2033 to 2027 with 2035.
constexpr win::UINT IDC_PRB_RESIGN_COUNT = 2025;
constexpr win::UINT IDC_PRB_TARGET_ANGLE = 2026;
constexpr win::UINT IDC_PRB_VIEW_ANGLE = 2027;
constexpr win::UINT IDC_PRB_RESIGN_COUNT_LABEL = 2033;
constexpr win::UINT IDC_PRB_TARGET_ANGLE_LABEL = 2034;
constexpr win::UINT IDC_PRB_VIEW_ANGLE_LABEL = 2035;
// The run of 8 ends here: the control of this label is 2197, not 2028.
constexpr win::UINT IDC_PRB_LASER_ID_LABEL = 2036;
// These three labels count up while their controls count down, so each pair adds up to 4127: 2060
// and 2067, 2061 and 2066, 2062 and 2065.
constexpr win::UINT IDC_PRB_ONESHOT_COUNT_LABEL = 2060;
constexpr win::UINT IDC_PRB_RMS_LABEL = 2061;
constexpr win::UINT IDC_PRB_MASK_LABEL = 2062;
constexpr win::UINT IDC_PRB_MASK = 2065;
constexpr win::UINT IDC_PRB_RMS = 2066;
constexpr win::UINT IDC_PRB_ONESHOT_COUNT = 2067;
constexpr win::UINT IDC_PRB_LASER_ID = 2197;

// The pages of the functions, the image preview, the log levels, the work
// logs, the session logs and the targets tracking.
constexpr win::UINT IDD_FONCTIONALITY_SETT_PAGE = 2015;
// Each control is its label + 1 on this page, and 2155 is left out between the first two pairs.
constexpr win::UINT IDC_FONC_RBTARGETPOS_LABEL = 2153;
constexpr win::UINT IDC_FONC_RBTARGETPOS = 2154;
constexpr win::UINT IDC_FONC_TARGETTRACKING_LABEL = 2156;
constexpr win::UINT IDC_FONC_TARGETTRACKING = 2157;
constexpr win::UINT IDC_FONC_PARTALIGN_LABEL = 2158;
constexpr win::UINT IDC_FONC_PARTALIGN = 2159;
constexpr win::UINT IDC_FONC_LITE_LABEL = 2160;
constexpr win::UINT IDC_FONC_LITE = 2161;
constexpr win::UINT IDC_FONC_OMBRELCONTROL_LABEL = 2162;
constexpr win::UINT IDC_FONC_OMBRELCONTROL = 2163;

constexpr win::UINT IDD_IMAGEPREVIEW_SETT_PAGE = 2017;
// The pairs are nested: 2193 goes with 2196, and 2194 with 2195 between them.
constexpr win::UINT IDC_IP_GREYLEVELMEAN_LABEL = 2193;
constexpr win::UINT IDC_IP_GREYTOLERANCE_LABEL = 2194;
constexpr win::UINT IDC_IP_GREYTOLERANCE = 2195;
constexpr win::UINT IDC_IP_GREYLEVELMEAN = 2196;

constexpr win::UINT IDD_LOG_SETT_PAGE = 2001;
constexpr win::UINT IDC_LOGL_CTRL = 2034;
constexpr win::UINT IDC_LOGL_VISTLS = 2024;
constexpr win::UINT IDC_LOGL_RBLOC = 2039;
constexpr win::UINT IDC_LOGL_OISCOMM = 2035;
constexpr win::UINT IDC_LOGL_OISPRSSCG = 2036;
constexpr win::UINT IDC_LOGL_RB = 2033;
constexpr win::UINT IDC_LOGL_RBSENS = 2040;
constexpr win::UINT IDC_LOGL_SBCAL = 2037;
constexpr win::UINT IDC_LOGL_STEREO = 2023;
constexpr win::UINT IDC_LOGL_TCIPCOMM = 2021;
constexpr win::UINT IDC_LOGL_TRGTLS = 2028;
constexpr win::UINT IDC_LOGL_VIDEO = 2038;
// The twelve labels run from 2083 to 2094 in an order that differs from the controls above:
// IDC_LOGL_RB is sixth there but its label is tenth here. Pair them by name, not by place.
constexpr win::UINT IDC_LOGL_CTRL_LABEL = 2083;
constexpr win::UINT IDC_LOGL_VISTLS_LABEL = 2084;
constexpr win::UINT IDC_LOGL_RBLOC_LABEL = 2085;
constexpr win::UINT IDC_LOGL_OISCOMM_LABEL = 2086;
constexpr win::UINT IDC_LOGL_OISPRSSCG_LABEL = 2087;
constexpr win::UINT IDC_LOGL_SBCAL_LABEL = 2088;
constexpr win::UINT IDC_LOGL_TRGTLS_LABEL = 2089;
constexpr win::UINT IDC_LOGL_VIDEO_LABEL = 2090;
constexpr win::UINT IDC_LOGL_RBSENS_LABEL = 2091;
constexpr win::UINT IDC_LOGL_RB_LABEL = 2092;
constexpr win::UINT IDC_LOGL_STEREO_LABEL = 2093;
constexpr win::UINT IDC_LOGL_TCIPCOMM_LABEL = 2094;

constexpr win::UINT IDD_LOGWORK_SETT_PAGE = 2013;
// Labels fill 2115 to 2120 and their controls 2121 to 2126 in the same order, so each control is
// its label + 6.
constexpr win::UINT IDC_LW_SBC_DATA_LABEL = 2115;
constexpr win::UINT IDC_LW_TIPC_DATA_LABEL = 2116;
constexpr win::UINT IDC_LW_3D_DATA_LABEL = 2117;
constexpr win::UINT IDC_LW_SBC_STAT_LABEL = 2118;
constexpr win::UINT IDC_LW_TIPC_STAT_LABEL = 2119;
constexpr win::UINT IDC_LW_3D_STAT_LABEL = 2120;
constexpr win::UINT IDC_LW_SBC_DATA = 2121;
constexpr win::UINT IDC_LW_TIPC_DATA = 2122;
constexpr win::UINT IDC_LW_3D_DATA = 2123;
constexpr win::UINT IDC_LW_SBC_STAT = 2124;
constexpr win::UINT IDC_LW_TIPC_STAT = 2125;
constexpr win::UINT IDC_LW_3D_STAT = 2126;
// This id has no label, and 2127 before it is not used on this page.
constexpr win::UINT IDC_LW_3D_STAT_LEVEL = 2128;

constexpr win::UINT IDD_SURVEY_SETT_PAGE = 2007;
// The three pairs have the control at label + 1, from 2074 and 2075 to 2078 and 2079.
constexpr win::UINT IDC_SESS_MAX_LABEL = 2074;
constexpr win::UINT IDC_SESS_MAX = 2075;
constexpr win::UINT IDC_SESS_DAYS_LABEL = 2076;
constexpr win::UINT IDC_SESS_DAYS = 2077;
constexpr win::UINT IDC_SESS_TIME_LABEL = 2078;
constexpr win::UINT IDC_SESS_TIME = 2079;
constexpr win::UINT IDC_SESS_DIAGMODE = 2151;

constexpr win::UINT IDD_TARGETSTRACKING_SETT_PAGE = 2016;
// Five labels run from here to 2162 and their controls follow at label + 5; the timer-time pair at
// the end is label + 1 instead (2168, 2169).
constexpr win::UINT IDC_TT_TIMER_LABEL = 2158;
constexpr win::UINT IDC_TT_LOGALL_LABEL = 2159;
constexpr win::UINT IDC_TT_TRIGEXT_LABEL = 2160;
constexpr win::UINT IDC_TT_RADIUS_LABEL = 2161;
constexpr win::UINT IDC_TT_PRECISION_LABEL = 2162;
constexpr win::UINT IDC_TT_TIMER = 2163;
constexpr win::UINT IDC_TT_LOGALL = 2164;
constexpr win::UINT IDC_TT_TRIGEXT = 2165;
constexpr win::UINT IDC_TT_RADIUS = 2166;
constexpr win::UINT IDC_TT_PRECISION = 2167;
constexpr win::UINT IDC_TT_TIMERTIME_LABEL = 2168;
constexpr win::UINT IDC_TT_TIMERTIME = 2169;

// The user page.
constexpr win::UINT IDD_USER_SETT_PAGE = 2008;
constexpr win::UINT IDC_USER_BEEPON = 2080;
constexpr win::UINT IDC_USER_PASSWD_LABEL = 2103;
constexpr win::UINT IDC_USER_PASSWD = 2104;

}  // namespace prefpages
