// Which answers to a range request the engine takes: only the range asked for.
#include "download/range_answer.h"

#include <gtest/gtest.h>

namespace {

// Every case asks for bytes 1000-1999. Only a 206 whose Content-Range names exactly that span in
// bytes, with a total or "*", gives an empty fault; the unit may be in capitals, and spaces may
// surround the numbers. A 200, a missing header, another span, another unit or form, and a number
// too large for 64 bits each give a reason.
TEST(RangeAnswerTest, OnlyThe206OfTheRangeAskedForIsTaken) {
  struct Case {
    const char* name;
    long status;
    const char* contentRange;  // null: no header
    const char* fault;         // part of the reason; null: taken
  };
  const Case cases[] = {
      {"the range asked for", 206, "bytes 1000-1999/3000", nullptr},
      {"unknown total", 206, "bytes 1000-1999/*", nullptr},
      {"unit in capitals, spaces", 206, " BYTES 1000 - 1999/3000", nullptr},
      {"whole file (Range ignored)", 200, nullptr, "answered 200"},
      {"200 with a Content-Range", 200, "bytes 1000-1999/3000", "answered 200"},
      {"206 without Content-Range", 206, nullptr, "without Content-Range"},
      {"a later range", 206, "bytes 2000-2999/3000", "Content-Range"},
      {"the right start, shorter", 206, "bytes 1000-1499/3000", "Content-Range"},
      {"the right start, longer", 206, "bytes 1000-2999/3000", "Content-Range"},
      {"another unit", 206, "items 1000-1999/3000", "Content-Range"},
      {"no total", 206, "bytes 1000-1999", "Content-Range"},
      {"unsatisfied form", 206, "bytes */3000", "Content-Range"},
      {"digits past 64 bits", 206, "bytes 1000-99999999999999999999999/3000", "Content-Range"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The header text lives through the whole iteration so its address can be passed. A case
    // without a header passes a null pointer, never the empty text.
    const std::string header = c.contentRange != nullptr ? c.contentRange : "";
    const std::string fault =
        RangeAnswerFault(c.status, c.contentRange != nullptr ? &header : nullptr, 1000, 1999);
    // A taken answer has an empty reason. A refused one must contain its case's fragment and the
    // requested span.
    if (c.fault == nullptr) {
      EXPECT_EQ(fault, "");
    } else {
      EXPECT_NE(fault.find(c.fault), std::string::npos) << fault;
      EXPECT_NE(fault.find("1000-1999"), std::string::npos) << "the request is named: " << fault;
    }
  }
}

}  // namespace
