// Byte spans as one line of text ("0-99 200-299"), for comparing plans in
// table tests.
#pragma once
#include <string>
#include <vector>

#include "download/fetch_plan.h"

inline std::string SpansText(const std::vector<FetchSpan>& spans) {
  std::string text;
  for (const FetchSpan& s : spans)
    text += (text.empty() ? "" : " ") + std::to_string(s.first) + "-" + std::to_string(s.last);
  return text;
}
