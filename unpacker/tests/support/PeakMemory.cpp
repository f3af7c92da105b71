// Runs a program and reports its peak resident memory:
//   unpacker_peak_memory CAP REPORT PROGRAM [ARGUMENTS...]
// PROGRAM runs under an address-space cap of CAP bytes (0: none); its peak in
// KB goes into the file REPORT and its exit code becomes this one's. A
// program started by a test directly would count the test's own peak as its
// own, since a process takes over its parent's peak at fork; started from
// this small one, it counts only what it used.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
  if (argc < 4) return 125;
  const rlim_t cap = std::strtoull(argv[1], nullptr, 10);
  const pid_t pid = fork();
  if (pid == 0) {
    const struct rlimit limit { cap, cap };
    if (cap != 0 && setrlimit(RLIMIT_AS, &limit) != 0) _exit(126);
    execv(argv[3], argv + 3);
    _exit(127);
  }
  int status = 0;
  struct rusage usage {};
  if (pid < 0 || wait4(pid, &status, 0, &usage) != pid) return 125;
  FILE* report = std::fopen(argv[2], "w");
  if (!report) return 125;
  std::fprintf(report, "%ld\n", usage.ru_maxrss);
  std::fclose(report);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}
