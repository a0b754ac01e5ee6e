// The COM library initialised on the calling thread for one scope
// (CoInitialize / CoUninitialize); nothing on the host.
#pragma once

class ComLibraryScope {
 public:
  ComLibraryScope();
  ~ComLibraryScope();
  ComLibraryScope(const ComLibraryScope&) = delete;
  ComLibraryScope& operator=(const ComLibraryScope&) = delete;

 private:
  bool initialized_ = false;
};
