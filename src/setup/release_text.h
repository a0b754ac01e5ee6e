// The release text the setup carries ("1.1.4.1 official (01/09/2022)"): the
// version label it shows and the version and date the reports carry.
#pragma once
#include <string>

// The release text read as the version label wants it.
struct ReleaseInfo {
  std::string versionNumber;
  std::string releaseDate;
  std::wstring label;
};
// Splits a release text ("1.1.4.1 official (01/09/2022)"); every "official"
// of the label becomes `officialText`. False for a text shorter than 6.
bool ParseReleaseText(const std::string& text, const std::wstring& officialText, ReleaseInfo& info);

// The reports carry the package version without its dots ("1141" for
// "1.1.4.1").
std::string WithoutDots(const std::string& version);

// `text` with every `what` replaced by `with`.
std::wstring ReplaceAll(std::wstring text, const std::wstring& what, const std::wstring& with);
