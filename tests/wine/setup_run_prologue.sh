# The start every whole-run scenario shares; source it from a test script
# under tests/wine after setting `root`. It loads the Wine harness and the
# shared start-up (scripts/lib/setup_run.sh), skips where 32-bit programs
# cannot run, ends everything on exit, and gives `check` (counting
# `failures`). `run_scenario_begin` then builds the setup with the loopback
# descriptor, prepares the prefix, the display, the services stand-in and the
# browser recorder, and removes an earlier install; each scenario starts its
# own mirrors, whose faults differ.
source "$root/scripts/lib/common.sh"
source "$root/scripts/wine/env.sh"
source "$root/scripts/lib/setup_run.sh"
wine_require_i386
trap 'run_stop; wine_cleanup; rm -f "$(wine_documents)/KesDebugConfig.ini"' EXIT

source "$root/tests/wine/checks.sh"

# Starts the setup (with `args...`) and waits for its window, into `window`:
# 1, with a FAILED line, when it does not open.
run_open_window() { # args...
  run_start_setup "$@"
  window=$(wine_window_id "Orvane Downloader Installer" 300) &&
    run_wait_log "Read Setup Cfg Flag" 120 ||
    { echo "FAILED: the setup window did not open"; return 1; }
}

# Clicks the install button of `window` once it has faded in (clicks count
# only then): 1 when the run does not start.
run_click_install() {
  check "the window is painted" run_wait_painted "$window"
  wine_click "$window" 311 374
  check "the install button starts the run" run_wait_log "OnBtnInstall(OnInstall)" 30
}

run_scenario_begin() {
  run_build_exe || { echo "FAILED: the setup with the loopback descriptor could not be built"; exit 1; }
  wine_prepare || exit 1
  xvfb_start || exit 1
  run_start_services || exit 1
  run_browser_recorder || { echo "FAILED: the browser recorder could not be set"; exit 1; }
  run_forget_install
}
