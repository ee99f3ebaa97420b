#pragma once

#include "platform/win/WinTypes.h"

// Ids of the dialog templates of the settings pages and of their controls.
namespace prefpages {

// The connection page.
constexpr win::UINT IDD_OMBREL_SETT_PAGE = 2011;
constexpr win::UINT IDC_OIS_COMMPORT = 2084;
constexpr win::UINT IDC_OIS_TCPIPADD = 2085;
constexpr win::UINT IDC_OIS_LOGID = 2086;
constexpr win::UINT IDC_OIS_SERIAL = 2087;
constexpr win::UINT IDC_OIS_LANG_LABEL = 2105;
constexpr win::UINT IDC_OIS_LAUNCHSERVER = 2106;
constexpr win::UINT IDC_OIS_COMMPORT_LABEL = 2107;
constexpr win::UINT IDC_OIS_TCPIPADD_LABEL = 2108;
constexpr win::UINT IDC_OIS_LOGID_LABEL = 2109;
constexpr win::UINT IDC_OIS_SERIAL_LABEL = 2110;
constexpr win::UINT IDC_OIS_LANG = 2111;

// The calibration pages: stereo head, stylus tip, rigid-body edition and
// reference-frame detection.
constexpr win::UINT IDD_STEREOCALIB_SETT_PAGE = 2004;
constexpr win::UINT IDC_SC_PROCESS_OC = 2043;
constexpr win::UINT IDC_SC_XY_ACQ_LABEL = 2049;
constexpr win::UINT IDC_SC_XY_ACQ = 2052;
constexpr win::UINT IDC_SC_Z_ACQ_LABEL = 2050;
constexpr win::UINT IDC_SC_Z_ACQ = 2053;
constexpr win::UINT IDC_SC_RESIGN_ACQ_LABEL = 2051;
constexpr win::UINT IDC_SC_RESIGN_ACQ = 2047;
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
constexpr win::UINT IDC_SC_TJ_LABEL = 2075;
constexpr win::UINT IDC_SC_TJ_LIST = 2074;
constexpr win::UINT IDC_SC_SB_INFO_LABEL = 2078;
constexpr win::UINT IDC_SC_SB_INFO = 2048;

constexpr win::UINT IDD_TIPCALIB_SETT_PAGE = 2005;
constexpr win::UINT IDC_TC_POS_ACQ_LABEL = 2056;
constexpr win::UINT IDC_TC_POS_ACQ = 2059;
constexpr win::UINT IDC_TC_DIR_ACQ_LABEL = 2057;
constexpr win::UINT IDC_TC_DIR_ACQ = 2058;
constexpr win::UINT IDC_TC_RESIGN_LABEL = 2033;
constexpr win::UINT IDC_TC_RESIGN = 2025;
constexpr win::UINT IDC_TC_RMS_LABEL = 2045;
constexpr win::UINT IDC_TC_RMS = 2048;
constexpr win::UINT IDC_TC_STDEV_LABEL = 2046;
constexpr win::UINT IDC_TC_STDEV = 2049;

constexpr win::UINT IDD_RBEDIT_SETT_PAGE = 2009;
constexpr win::UINT IDC_RBEDIT_DIST_LABEL = 2081;
constexpr win::UINT IDC_RBEDIT_DIST = 2082;
constexpr win::UINT IDC_RBEDIT_CONFUSED_LABEL = 2190;
constexpr win::UINT IDC_RBEDIT_CONFUSED = 2189;

constexpr win::UINT IDD_RFDETECT_SETT_PAGE = 2006;
constexpr win::UINT IDC_RF_ACQ_LABEL = 2043;
constexpr win::UINT IDC_RF_ACQ = 2046;
constexpr win::UINT IDC_RF_RESIGN_LABEL = 2044;
constexpr win::UINT IDC_RF_RESIGN = 2047;
constexpr win::UINT IDC_RF_RMS_LABEL = 2045;
constexpr win::UINT IDC_RF_RMS = 2048;

// The pages of the functions, the image preview, the log levels, the work
// logs, the session logs and the targets tracking.
constexpr win::UINT IDD_FONCTIONALITY_SETT_PAGE = 2015;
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
constexpr win::UINT IDC_LW_3D_STAT_LEVEL = 2128;

constexpr win::UINT IDD_SURVEY_SETT_PAGE = 2007;
constexpr win::UINT IDC_SESS_MAX_LABEL = 2074;
constexpr win::UINT IDC_SESS_MAX = 2075;
constexpr win::UINT IDC_SESS_DAYS_LABEL = 2076;
constexpr win::UINT IDC_SESS_DAYS = 2077;
constexpr win::UINT IDC_SESS_TIME_LABEL = 2078;
constexpr win::UINT IDC_SESS_TIME = 2079;
constexpr win::UINT IDC_SESS_DIAGMODE = 2151;

constexpr win::UINT IDD_TARGETSTRACKING_SETT_PAGE = 2016;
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

}  // namespace prefpages
