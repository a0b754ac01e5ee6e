// Stopping the product's processes before the installation overwrites them.
#include "config/product_config.h"
#include "system/processes.h"

void CloseNamedProcesses(const std::string& nameList) {
  for (const std::wstring& name : SplitNameList(nameList)) KillProcessByName(name);
}

void CloseProductProcesses() { CloseNamedProcesses(GetProductConfig()->GetProcessNames()); }
