#include "setup/system_support.h"

#include <gtest/gtest.h>

#include "unit/system/machine_test_support.h"

namespace {

// This product supports every Windows from 7 on (mask 255).
TEST(IsSystemSupportedTest, RunningVersionAgainstTheProductMask) {
  const struct {
    const char* version;
    bool supported;
  } cases[] = {
      {"10.0.22631", true}, {"10.0.19045", true},
      {"6.1.7601", true},   {"6.0.6002", false},  // Vista, whatever the mask says
      {"5.1.2600", false},                        // XP
      {"6.4.9841", false},  // early Windows 10 build: flag 0, no mask accepts it
  };
  for (const auto& c : cases) {
    ScopedMachineIni machine(std::string("windows_version=") + c.version + "\n");
    EXPECT_EQ(IsSystemSupported(), c.supported) << c.version;
  }
}

}  // namespace
