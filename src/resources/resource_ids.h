// Identifiers of the setup executable's resources.
#pragma once

#define IDR_MANIFEST 1
#define IDD_SETUP 130
#define IDD_INFO_VIEW 189
#define IDC_INFO_LIST 1001
#define IDI_SETUP 107
#define IDS_APP_FROM 1500
#define IDR_DESCRIPTOR_32 501
#define IDR_DESCRIPTOR_64 502
#define IDR_RELEASE_TEXT_32 503
#define IDR_RELEASE_TEXT_64 504
