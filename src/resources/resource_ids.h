// Identifiers of the setup executable's resources.
#pragma once

#define IDR_MANIFEST 1
#define IDD_SETUP 130
#define IDD_SKIN_MESSAGE 173
#define IDD_INFO_VIEW 189
// Controls of the info view.
#define IDC_INFO_TABLE 1001
#define IDC_INFO_LOG 1005
#define IDC_INFO_PAGE_TABLE 1006
#define IDC_INFO_PAGE_LOG 1007
#define IDI_SETUP 107
#define IDS_APP_FROM 1500
#define IDR_DESCRIPTOR_32 501
#define IDR_DESCRIPTOR_64 502
#define IDR_RELEASE_TEXT_32 503
#define IDR_RELEASE_TEXT_64 504

// Bitmaps the message box binds: the close mark and the push buttons in
// their normal, hover and pressed looks, and the warning sign.
#define IDB_MSG_CLOSE_NORMAL 179
#define IDB_MSG_CLOSE_HOVER 178
#define IDB_MSG_CLOSE_PRESSED 180
#define IDB_MSG_BUTTON_NORMAL 176
#define IDB_MSG_BUTTON_HOVER 174
#define IDB_MSG_BUTTON_PRESSED 177
#define IDB_MSG_WARNING 175
// The setup window's pictures are loaded by their numbers (see the
// resource script for the whole list).
