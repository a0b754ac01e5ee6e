// The version check of a cached answer: its "api_version", token and
// "update_time" decide whether the fresh answer replaces it. Any cached text
// and any date text give a plain answer; a kept answer has the version
// asked for and a date that parses.
#include <cstdint>
#include <string>

#include "fuzz/fuzz_support.h"
#include "stats/check_new_version.h"
#include "stats/json_doc.h"
#include "stats/update_time.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text = fuzz::Text(data, size);
  const CalendarDate today(2024, 3, 1);

  // The text as an "update_time" on its own.
  CalendarDate parsed;
  if (ParseUpdateTime(text, parsed)) {
    FUZZ_CHECK(parsed.year >= 1400 && parsed.year <= 9999);
    CalendarDate again;
    FUZZ_CHECK(ParseUpdateTime(FormatUpdateTime(parsed), again) && again == parsed);
  }
  IsRecentUpdateTime(text, today);

  // The text as a cached answer.
  JsonDoc cached;
  cached.Parse(text);
  for (int32_t version : {0, 1, 3, -1}) {
    if (KeepCachedAnswer(cached, version, today)) {
      int32_t kept = 0;
      FUZZ_CHECK(cached.GetInt("api_version", kept) && kept == version);
      std::string updateTime;
      FUZZ_CHECK(cached.GetString("update_time", updateTime));
      FUZZ_CHECK(IsRecentUpdateTime(updateTime, today));
    }
  }
  return 0;
}
