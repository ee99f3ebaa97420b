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

// The user page.
constexpr win::UINT IDD_USER_SETT_PAGE = 2008;
constexpr win::UINT IDC_USER_BEEPON = 2080;
constexpr win::UINT IDC_USER_PASSWD_LABEL = 2103;
constexpr win::UINT IDC_USER_PASSWD = 2104;

}  // namespace prefpages
