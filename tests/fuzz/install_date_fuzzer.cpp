// The "InstallDate" text from the release date of the version resource: any
// text gives either nothing or eight digits that name a calendar day.
#include <cstdint>
#include <string>

#include "fuzz/fuzz_support.h"
#include "install/install_date.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string date = InstallDateFromReleaseDate(fuzz::Text(data, size));
  if (date.empty()) return 0;
  FUZZ_CHECK(date.size() == 8);
  FUZZ_CHECK(date.find_first_not_of("0123456789") == std::string::npos);
  const int year = std::stoi(date.substr(0, 4));
  const int month = std::stoi(date.substr(4, 2));
  const int day = std::stoi(date.substr(6, 2));
  FUZZ_CHECK(year >= 1 && month >= 1 && month <= 12 && day >= 1);
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  const int last = month == 2                                                ? (leap ? 29 : 28)
                   : (month == 4 || month == 6 || month == 9 || month == 11) ? 30
                                                                             : 31;
  FUZZ_CHECK(day <= last);
  return 0;
}
