// The names of the localised user-interface texts. Every language table
// pairs these names with its wording, and every caller asks for a text by
// its name. The values are the texts' numbers (0 to 87), which the tables
// of all languages share; TextId(88) and beyond name no text.
#pragma once

enum class TextId : int {
  kClickToInstall = 0,         // the install button on the welcome page
  kCustom = 1,                 // the switch that opens the custom options
  kAccept = 2,                 // the agreement check box, before the licence link
  kUserLicenseAgreement = 3,   // the licence link
  kCreateDesktopShortcut = 4,  // the desktop-shortcut check box
  kCreateStartMenuShortcut = 5,
  kAutoRunOnStartup = 6,
  kJoin = 7,                // the programme check box, before the privacy link
  kImprovementProgram = 8,  // the privacy link
  kStartProduct = 9,        // the finished page's button
  kQuitInstallQuestion = 10,
  kOk = 11,  // message boxes
  kCancel = 12,
  kOtherProductRunning = 13,
  kTryAgain = 14,  // the failure page's button
  kForceClose = 15,
  kCreateQuickLaunchIcon = 16,
  kSelectFolder = 17,  // the folder dialog's title
  kWhatsNew = 18,
  kYes = 19,  // the close question's answers
  kNo = 20,
  kInstalling = 21,
  kUninstallQuestion = 22,
  kUninstall = 23,
  kKeepConfiguration = 24,
  kUninstalling = 25,
  kUninstallComplete = 26,
  kFinish = 27,
  kRemoveConfiguration = 28,
  kRemoveProductQuestion = 29,
  kWindowsXpUnsupported = 30,
  kWindowsVistaUnsupported = 31,
  kSystemUnsupported = 32,  // pre-install checks
  kInvalidPath = 33,
  kNotEnoughSpace = 34,
  kOnly64BitSystems = 35,  // the 64-bit edition on 32-bit Windows
  kWorksOn64BitOnly = 36,
  kUninstallEntry = 37,  // "Uninstall" once more, for the shortcut
  kUninstallApplication = 38,
  kApplication = 39,  // the word in the program folder's shortcut names
  kOnline = 40,
  kHomepage = 41,
  kRestartQuestion = 42,
  kRestartNow = 43,
  kDownloadFailed = 44,      // the failure page's text, with the site name
  kInstallerOutOfDate = 45,  // the plain message when the descriptor is too new
  kDownloading = 46,
  kCheckingData = 47,          // the download page before the first byte and while verifying
  kGatheringInformation = 48,  // the download page before the size is known
  kProductOnline = 49,
  kUninstallProduct = 50,
  kLaunch = 51,
  kCountdown = 52,             // the countdown line; "XXX" takes the seconds
  kDownloadingSetupFile = 53,  // the download page while bytes arrive
  kStartAfterInstall = 54,     // the start-after-installation check box
  kOfficial = 55,              // replaces "official" in the release text
  kBuyNow = 56,
  kContinue = 57,
  kRemove = 58,
  kMoreInfo = 59,
  kWhyUninstall = 60,  // the uninstall survey's question and reasons
  kReasonOther = 61,
  kReasonPrice = 62,
  kReasonCannotOpenFiles = 63,
  kReasonHardToUse = 64,
  kReasonJustUninstall = 65,
  kReasonConversionQuality = 66,
  kReasonFunctions = 67,
  kReasonCannotDownload = 68,
  kReasonDownloadSpeed = 69,
  kOfferFirstBundle = 70,  // the survey's detail texts
  kOfferSecondBundle = 71,
  kUserGuideHint = 72,
  kHardwareQuestion = 73,
  kUninstallFoundRunning = 74,
  kCloseInstancesPrompt = 75,
  kUninstallFoundRunningAgain = 76,
  kCloseInstancesPromptAgain = 77,
  kUninstallSucceeded = 78,
  kUninstallFailed = 79,
  kSecondsLeft = 80,  // "XXX" takes the seconds
  kThanksForUsing = 81,
  kMoreApps = 82,
  kFirstRelatedProduct = 83,  // descriptions of the maker's other products
  kSecondRelatedProduct = 84,
  kThirdRelatedProduct = 85,
  kFourthRelatedProduct = 86,
  kCancelProcessQuestion = 87,  // the close question while the setup works
};

// How many texts there are: every TextId from 0 below this names one.
constexpr int kLocalizedTextCount = 88;

constexpr int TextNumber(TextId id) { return static_cast<int>(id); }
