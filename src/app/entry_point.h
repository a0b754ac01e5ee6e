// The start-up and shut-down order of the setup process, independent of how
// the window, COM and the debug view are provided.
#pragma once

// The platform steps the entry point drives, in the order it calls them.
class EntryPointPlatform {
 public:
  virtual ~EntryPointPlatform() = default;
  // Creates, centres and shows the debug view; only called when switched on.
  virtual void CreateInfoView() = 0;
  // Adds one logged text to the debug view, when it exists.
  virtual void AppendToInfoView(const char* text) = 0;
  virtual void InitializeCom() = 0;
  virtual void StoreModuleInstance() = 0;
  // Drop-shadow support: the layered-window call, desktop composition and
  // the shadow's window class. Failure only leaves the shadow off.
  virtual void PrepareShadow() = 0;
  virtual void CreateSetupDialog() = 0;
  // Runs the setup window as the one modal dialog; returns when it ends.
  virtual void RunSetupDialog() = 0;
  virtual void ReleaseSetupDialog() = 0;
  virtual void UninitializeCom() = 0;
};

constexpr char kSetupFrameworkVersion[] = "1.0.6.0";

// Reads the info-view switch and, when it is 1, creates the view.
void ShowInfoViewIfEnabled(EntryPointPlatform& platform);
// The whole process: start-up, the setup dialog, shut-down. Returns 0.
int RunEntryPoint(EntryPointPlatform& platform);
