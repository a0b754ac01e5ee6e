// Answers derived from the product configuration, and the few wide-text
// accessors callers need. Each rule has an overload over a given object (for
// tests and for callers that already hold one) and one over GetProductConfig().
#pragma once
#include <string>

#include "config/product_config.h"

// Values of EditionKind.
constexpr int kEditionKind32 = 0;        // the 32-bit edition only
constexpr int kEditionKind64 = 1;        // the 64-bit edition only
constexpr int kEditionKindMatching = 2;  // the edition that matches Windows

// The per-user data folder below Documents (and Downloads): brand + "\" +
// data folder, or the data folder alone when the brand is empty. The
// backslash becomes the platform's separator when the text is joined with
// PathJoin.
std::wstring GetProductFolderName(const IProductConfig& config);
std::wstring GetProductFolderName();

// Whether the 64-bit edition is installed: mode 16 always, mode 17 on 64-bit
// Windows, every other mode never.
bool Is64BitEditionFor(int editionMode, bool isX64);
bool Is64BitEdition(const IProductConfig& config, bool isX64);
bool Is64BitEdition();  // with IsX64System()

// kEditionKindMatching for mode 17, kEditionKind64 for mode 16,
// kEditionKind32 otherwise.
int EditionKind(const IProductConfig& config);
int EditionKind();

// The supported-systems mask: 255 as is, any other answer cut to its low
// seven bits.
int GetSupportedSystemsMask(const IProductConfig& config);
int GetSupportedSystemsMask();

// The statistics identifier of the edition being installed.
std::string GetProductId(const IProductConfig& config, bool is64);
std::string GetProductId(bool is64);

// The page opened after the installation: the legacy variant when the legacy
// product was found, by edition.
std::string GetThankYouUrl(const IProductConfig& config, bool is64, bool legacyFound);
std::string GetThankYouUrl(bool is64, bool legacyFound);

// GetProductName as UTF-16.
std::wstring GetProductNameWide();
