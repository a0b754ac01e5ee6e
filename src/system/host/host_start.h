// How the host stands in for the shell's program starts (system/shell_execute.h
// describes the rules). Not for use outside src/system/host.
#pragma once
#include <cstdint>
#include <string>

#include "system/host/shell_record.h"

class ProcessHandle;

namespace host {

// SE_ERR_FNF and SE_ERR_NOASSOC of ShellExecuteW; any value above 32 is success.
constexpr intptr_t kStartFileNotFound = 2;
constexpr intptr_t kStartNoProgram = 31;
constexpr intptr_t kStartDone = 42;

// Starts `record.file` with `record.parameters` in `record.folder` (empty:
// the current folder) and records it when it succeeds. A started child's id
// goes to `process` when given.
intptr_t StartAndRecord(const ShellRecord& record, ProcessHandle* process);

}  // namespace host
