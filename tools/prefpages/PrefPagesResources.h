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

}  // namespace prefpages
