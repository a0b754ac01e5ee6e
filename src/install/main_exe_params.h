// The command line that the product's main executable gets for its own
// installation step ("/install" and its options).
#pragma once
#include <string>

struct MainExeParamsInput {
  bool joinPlan = false;  // the plan check box is ticked
  std::string token;      // the window's random token
  bool newInstall = false;
  std::string appFrom;  // empty: "official"
  std::string option;
  std::string source;
  int downloadSeconds = 0;
};

// "/install", " /add_plan", " /ID:" token, " /new ", " --app-from " app-from,
// " /option:" option, " /source:" source, " /time:%d ", each part only when
// its value is set (the app-from part always).
std::string BuildMainExeParams(const MainExeParamsInput& input);
