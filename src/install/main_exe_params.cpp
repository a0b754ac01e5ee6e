/*
 * Assembles the main executable's install command line from the choices, appending each option in
 * a fixed order.
 */
#include "install/main_exe_params.h"

std::string BuildMainExeParams(const MainExeParamsInput& input) {
  std::string params = "/install";
  if (input.joinPlan) params += " /add_plan";
  if (!input.token.empty()) params += " /ID:" + input.token;
  if (input.newInstall) params += " /new ";
  // Appended even when every other option is empty, so the line always names an origin.
  params += " --app-from ";
  params += input.appFrom.empty() ? std::string("official") : input.appFrom;
  if (!input.option.empty()) params += " /option:" + input.option;
  if (!input.source.empty()) params += " /source:" + input.source;
  if (input.downloadSeconds != 0) params += " /time:" + std::to_string(input.downloadSeconds) + " ";
  return params;
}
