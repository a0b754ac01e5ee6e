// The names of the statistics: the report index, the members of the app,
// user_info and install objects, the per-mirror members and the installation
// status texts. Every document the statistics service receives is built with
// these names; the service's parsers rely on them exactly as written, the
// misspellings ("amazom", "donwload", "downLoad") included.
#pragma once

namespace stats_key {

// Report index: the query "?index=" and the form part "index".
constexpr char kIndexCommonSoftInstall[] = "common_soft_install";

// Top-level objects of a report.
constexpr char kApp[] = "app";
constexpr char kUserInfo[] = "user_info";
constexpr char kInstall[] = "install";

// app
constexpr char kLanguage[] = "language";
constexpr char kSystemVersion[] = "system_version";
constexpr char kId[] = "id";
constexpr char kType[] = "type";
constexpr char kVersion[] = "version";
constexpr char kClientId[] = "client_id";
constexpr char kAppName[] = "app_name";
constexpr char kInstallWay[] = "install_way";
constexpr char kAppFrom[] = "app_from";

// user_info
constexpr char kMachineId[] = "machine_id";
constexpr char kMail[] = "mail";
constexpr char kTokenId[] = "token_id";

// install
constexpr char kDataVersion[] = "data_version";
constexpr char kUuid[] = "uuid";
constexpr char kOption[] = "option";
constexpr char kSource[] = "source";
constexpr char kSystemType[] = "system_type";
constexpr char kSystemLanguage[] = "system_language";
constexpr char kInstallStatus[] = "install_status";
constexpr char kLocalTime[] = "localtime";
constexpr char kSilent[] = "silent";
constexpr char kAmazonDownload[] = "amazon_download";
constexpr char kShowThankYou[] = "show_thankyou";
constexpr char kDownloadLastError[] = "download_last_error";
constexpr char kInstallLastError[] = "install_last_error";
constexpr char kDownloadSecond[] = "download_second";
constexpr char kDownloadTimeString[] = "download_time_string";
constexpr char kInstallSecond[] = "install_second";
constexpr char kInstallTimeString[] = "install_time_string";
constexpr char kAppRunSecond[] = "app_run_second";
constexpr char kAppRuntimeString[] = "app_runtime_string";
constexpr char kProgressRate[] = "progress_rate";
constexpr char kSpeed[] = "speed";
constexpr char kAverageSpeed[] = "average_speed";
constexpr char kSpeedString[] = "speed_string";
constexpr char kAverageSpeedString[] = "average_speed_string";
constexpr char kAutoInstall[] = "auto_install";
constexpr char kRunApp[] = "run_app";
constexpr char kAutoRunApp[] = "auto_run_app";
constexpr char kShellExeReturn[] = "shellexe_return";
constexpr char kChangeInstallPath[] = "change_install_path";
constexpr char kAddPlan[] = "add_plan";
constexpr char kCreateDesktop[] = "create_desktop";
constexpr char kUseCookiesToken[] = "use_cookies_token";
constexpr char kUseCookiesTokenError[] = "use_cookies_token_error";
constexpr char kDownloadAmazomSizeKb[] = "download_amazom_size_kb";
constexpr char kRepairUseAmazom[] = "repair_use_amazom";
constexpr char kFailUseAmazom[] = "fail_use_amazom";
constexpr char kTimeoutUseAmazom[] = "timeout_use_amazom";
constexpr char kSuccessUseAmazom[] = "success_use_amazom";
constexpr char kRepairLink[] = "repair_link";
constexpr char kCurlError[] = "curl_error";
constexpr char kLastFailLink[] = "last_fail_link";
constexpr char kDetailFailureReason[] = "detail_failure_reason";
constexpr char kAllUrlInfo[] = "all_url_info";
constexpr char kAllUrlInfoStr[] = "all_url_info_str";
constexpr char kUsedUrlInfo[] = "used_url_info";
constexpr char kUsedUrlInfoStr[] = "used_url_info_str";

// Members of one mirror in all_url_info and used_url_info (the last three
// only in used_url_info).
constexpr char kInvalid[] = "invalid";
constexpr char kDomain[] = "domain";
constexpr char kPingTime[] = "ping_time";
constexpr char kPing[] = "ping";
constexpr char kIsFull[] = "is_full";
constexpr char kCfgFileSizeKb[] = "cfg_file_size_kb";
constexpr char kWebFileSizeKb[] = "web_file_size_kb";
constexpr char kDownloadFileSizeKb[] = "download_file_size_kb";
constexpr char kSwitchAmazon[] = "switch_amazon";
constexpr char kSwitchAmazonReason[] = "switch_amazon_reason";

// Fixed values.
constexpr int kDataVersionValue = 3001;
constexpr char kInstallWayOnline[] = "online";
constexpr char kTrue[] = "true";  // booleans travel as these texts
constexpr char kFalse[] = "false";
constexpr char kX64[] = "x64";
constexpr char kX86[] = "x86";

// install_status values.
constexpr char kStatusStart[] = "start";
constexpr char kStatusCancel[] = "cancel";
constexpr char kStatusDownloadCancel[] = "donwload_cancel";
constexpr char kStatusSuccess[] = "success";
constexpr char kStatusInstallCancel[] = "install_cancel";
constexpr char kStatusInstallFail[] = "install_fail";
constexpr char kStatusDownloadFail[] = "downLoad_fail";

// Reasons in a used mirror's switch_amazon_reason, by fallback-use kind.
constexpr char kReasonRepair[] = "repair";
constexpr char kReasonTimeout[] = "timeOut";
constexpr char kReasonFail[] = "fail";
constexpr char kReasonSuccessNew[] = "success_new";

}  // namespace stats_key
