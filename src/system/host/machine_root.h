// The host's stand-in for a Windows machine: one folder (the machine root)
// holding the user's and the machine's special folders. Its location comes
// from ORVANE_MACHINE_ROOT (made when missing, kept at exit); without it a
// fresh temporary folder is made once per process and removed when the
// process that made it exits.
//
// Folders in the root: Documents, Downloads, "Program Files",
// "Program Files (x86)", AppData (roaming), Programs, "Common Programs",
// Desktop. Every drive letter stands for the machine root.
//
// "<root>/machine.ini" describes the machine, one "key=value" a line (blank
// lines and lines starting with '#' or ';' are skipped; a later line wins):
//   windows_version=10.0.19045      major.minor.build (default 10.0.19045)
//   processor_architecture=9        PROCESSOR_ARCHITECTURE_* (default 9, AMD64)
//   env.NAME=value                  environment variable NAME as the setup sees
//                                   it; an empty value makes it unset. Without
//                                   such a line the real environment answers,
//                                   except that ProgramW6432 defaults to
//                                   "<root>/Program Files" on an x64 machine,
//                                   as 64-bit Windows sets it.
// The setup is a 32-bit program, so on an x64 machine its CSIDL_PROGRAM_FILES
// is "<root>/Program Files (x86)", else "<root>/Program Files".
#pragma once
#include <string>

// Absolute path of the machine root, created on first use.
const std::string& MachineRoot();
// Folder below the root, e.g. MachineFolder("Documents").
std::string MachineFolder(const std::string& name);
// Settings of the stand-in machine (Windows version, processor architecture,
// environment) from "<root>/machine.ini": lines "key=value". False when unset.
bool MachineSetting(const std::string& key, std::string& value);
