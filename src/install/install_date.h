// The "InstallDate" text (YYYYMMDD) of the uninstall entry, from the release
// date text of the version resource.
#pragma once
#include <string>

// "2022-01-09" (year-month-day) and "01/09/2022" (month/day/year, one or two
// digits for month and day) both give "20220109". A text of any other form,
// or one that names no calendar day, gives the empty text.
std::string InstallDateFromReleaseDate(const std::string& releaseDate);
