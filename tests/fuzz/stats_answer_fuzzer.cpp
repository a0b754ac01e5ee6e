// The statistics service's answer to a report: delivered or not, never more.
// Delivered must mean what the rule says, checked here with a parser of its
// own (cJSON directly).
#include <cjson/cJSON.h>

#include <cstdint>
#include <string>

#include "fuzz/fuzz_support.h"
#include "stats/report_sender.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string answer = fuzz::Text(data, size);
  const bool delivered = IsReportDelivered(answer);
  if (delivered) {
    FUZZ_CHECK(answer.find('\0') == std::string::npos);
    cJSON* root = cJSON_ParseWithLengthOpts(answer.c_str(), answer.size() + 1, nullptr, 1);
    FUZZ_CHECK(root != nullptr);
    const cJSON* result = cJSON_GetObjectItemCaseSensitive(root, "result");
    FUZZ_CHECK(cJSON_IsObject(result));
    FUZZ_CHECK(cJSON_IsTrue(cJSON_GetObjectItemCaseSensitive(result, "res")));
    cJSON_Delete(root);
  }
  return 0;
}
