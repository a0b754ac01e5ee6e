// <windows.h> defines GetObject as GetObjectW (GetObjectA without UNICODE).
// A file that includes it before the JSON wrapper must still reach the
// wrapper's object read, at compile and at link time.
#define GetObject GetObjectW
#include <gtest/gtest.h>

#include "stats/json_doc.h"

namespace {

TEST(JsonDocWindowsNamesTest, GetObjectReadsTheMemberUnderTheWindowsMacro) {
  JsonDoc doc;
  ASSERT_TRUE(doc.Parse(R"({"result":{"res":true},"list":[1]})"));
  JsonView result;
  ASSERT_TRUE(doc.GetObject("result", result));
  bool res = false;
  EXPECT_TRUE(result.GetBool("res", res) && res);
  JsonView list;
  EXPECT_FALSE(doc.GetObject("list", list));
  EXPECT_FALSE(list.IsValid());
}

}  // namespace
#undef GetObject
