// Helpers for tests that run against the host's stand-in machine: a scoped
// machine.ini and a capture of the install log's lines.
#pragma once
#include <string>
#include <vector>

#include "system/file_io.h"
#include "system/host/machine_root.h"
#include "system/install_log.h"
#include "system/text_convert.h"

// Replaces "<root>/machine.ini" for one scope and puts back what was there.
class ScopedMachineIni {
 public:
  explicit ScopedMachineIni(const std::string& content)
      : path_(AnsiToWide(MachineRoot() + "/machine.ini")) {
    hadFile_ = ReadWholeFile(path_, previous_);
    WriteWholeFile(path_, content);
  }
  ~ScopedMachineIni() {
    if (hadFile_) {
      WriteWholeFile(path_, previous_);
    } else {
      DeleteFileAt(path_);
    }
  }
  ScopedMachineIni(const ScopedMachineIni&) = delete;
  ScopedMachineIni& operator=(const ScopedMachineIni&) = delete;

 private:
  std::wstring path_;
  bool hadFile_ = false;
  std::string previous_;
};

// Collects the texts handed to the install log while it lives.
class LogCapture {
 public:
  LogCapture() {
    Active() = &lines_;
    GetLog().SetLineSink(&Collect);
  }
  ~LogCapture() {
    GetLog().SetLineSink(nullptr);
    Active() = nullptr;
  }
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  const std::vector<std::string>& Lines() const { return lines_; }

 private:
  static std::vector<std::string>*& Active() {
    static std::vector<std::string>* active = nullptr;
    return active;
  }
  static int Collect(const char* text) {
    if (Active() != nullptr) Active()->push_back(text);
    return 1;
  }

  std::vector<std::string> lines_;
};
