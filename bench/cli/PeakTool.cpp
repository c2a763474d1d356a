// Runs a command and writes its peak resident memory, in KiB, to a file:
//
//   cli_peak OUTPUT COMMAND [ARGUMENT...]
//
// A child's peak as the kernel keeps it counts the memory of the process
// that started it, up to its exec; this small process stands between the
// benchmark and the command so that the figure is the command's own.
// Exit status: the command's, or 127 when it could not run.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>

int main(int argc, char** argv) {
  if (argc < 3) return 127;
  const pid_t pid = ::fork();
  if (pid < 0) return 127;
  if (pid == 0) {
    ::execv(argv[2], argv + 2);
    ::_exit(127);
  }
  int status = 0;
  rusage usage{};
  if (::wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status)) return 127;
  if (std::FILE* out = std::fopen(argv[1], "w")) {
    std::fprintf(out, "%ld\n", usage.ru_maxrss);
    std::fclose(out);
  }
  return WEXITSTATUS(status);
}
