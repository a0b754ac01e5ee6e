/*
 * Starts a program with posix_spawnp, without a shell and optionally in another working directory,
 * then waits for it. A failed start, a failed wait or an abnormal end all map to -1.
 */
#include "run_program.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

extern char** environ;

int RunProgram(const std::vector<std::string>& argv, const std::string& folder) {
  if (argv.empty()) return -1;
  // The argument list is copied because the spawn call wants non-const char* pointers. Those
  // pointers stay valid only while arguments is left unchanged.
  std::vector<std::string> arguments = argv;
  std::vector<char*> pointers;
  for (std::string& argument : arguments) pointers.push_back(&argument[0]);
  pointers.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Our own standard output stays for what the tool itself prints.
  posix_spawn_file_actions_adddup2(&actions, STDERR_FILENO, STDOUT_FILENO);
  // An empty folder leaves the child in the current directory; addchdir_np is a non-portable
  // extension.
  if (!folder.empty()) posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
  pid_t child = 0;
  const int failed = posix_spawnp(&child, pointers[0], &actions, nullptr, pointers.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (failed != 0) return -1;
  int status = 0;
  pid_t done;
  // The wait is retried when a signal interrupts it, so the child is not left unreaped.
  do {
    done = waitpid(child, &status, 0);
  } while (done < 0 && errno == EINTR);
  // A child killed by a signal gives -1, the same as a failed start.
  if (done != child || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}
