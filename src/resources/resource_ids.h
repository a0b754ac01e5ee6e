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
// The setup window's pictures (resources/art/make-art draws each one under
// its name). The window's chrome: the close and minimise marks in their
// normal, hover and pressed looks, and on the finished page's light edge.
#define IDB_CLOSE_NORMAL 140
#define IDB_CLOSE_HOVER 143
#define IDB_CLOSE_PRESSED 142
#define IDB_MINIMIZE_NORMAL 144
#define IDB_MINIMIZE_HOVER 147
#define IDB_MINIMIZE_PRESSED 146
#define IDB_FINISHED_CLOSE_NORMAL 148
#define IDB_FINISHED_MINIMIZE_NORMAL 149
#define IDB_FINISHED_MINIMIZE_PRESSED 150
#define IDB_FINISHED_MINIMIZE_HOVER 151
// The product name with its mark, dimmed and plain, for each edition.
#define IDB_TITLE_DIMMED 138
#define IDB_TITLE 139
#define IDB_TITLE_X64_DIMMED 187
#define IDB_TITLE_X64 188
// Check boxes: unticked, unticked under the mouse, ticked, ticked under the
// mouse.
#define IDB_CHECK_OFF 157
#define IDB_CHECK_OFF_HOVER 158
#define IDB_CHECK_ON 159
#define IDB_CHECK_ON_HOVER 160
// The custom-options switch: its chevron down (options shut) and up.
#define IDB_CHEVRON_DOWN 165
#define IDB_CHEVRON_DOWN_HOVER 166
#define IDB_CHEVRON_UP 167
#define IDB_CHEVRON_UP_HOVER 168
// The folder button beside the folder box.
#define IDB_FOLDER_NORMAL 169
#define IDB_FOLDER_HOVER 170
#define IDB_FOLDER_PRESSED 171
// Plain push-button faces.
#define IDB_PLAIN_BUTTON_NORMAL 161
#define IDB_PLAIN_BUTTON_HOVER 162
#define IDB_PLAIN_BUTTON_PRESSED 163
// Small parts: a dot, one-pixel lines, a progress bar's fill and groove.
#define IDB_DOT 184
#define IDB_LINE_GREY 135
#define IDB_LINE_ACCENT 153
#define IDB_PROGRESS_FILL 155
#define IDB_PROGRESS_GROOVE 156
// The pages' pictures: the logo with the product's name, the outline logo
// the download picture wipes from and the filled logo it wipes to, the
// product picture of the installation animation, the finished picture (on
// the key colour), the failure picture, and the backgrounds of the welcome
// and download pages and of the finished and installation pages.
#define IDB_PRODUCT_LOGO 154
#define IDB_LOGO_OUTLINE 190
#define IDB_LOGO_FILLED 183
#define IDB_PRODUCT_PICTURE 132
#define IDB_FINISHED_PICTURE 133
#define IDB_FAILURE_PICTURE 182
#define IDB_WELCOME_BACKGROUND 191
#define IDB_FINISHED_BACKGROUND 185
