// Whole reads and writes over descriptors: short transfers are carried on,
// a signal in the middle does not cut them, the end and failures are told
// apart.
#include <gtest/gtest.h>
#include <pthread.h>
#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <fstream>
#include <string>
#include <thread>

#include "pictures/PosixIo.h"

namespace quarrow::pictures {
namespace {

struct Pipe {
  int fds[2] = {-1, -1};
  Pipe() { EXPECT_EQ(::pipe(fds), 0); }
  ~Pipe() {
    for (const int fd : fds)
      if (fd >= 0) ::close(fd);
  }
  Pipe(const Pipe&) = delete;
  Pipe& operator=(const Pipe&) = delete;
  void CloseWriteEnd() {
    ::close(fds[1]);
    fds[1] = -1;
  }
};

std::atomic<bool> g_signalled{false};
void Note(int) { g_signalled = true; }

// Whether the thread tid of this process is asleep in the kernel.
bool Sleeping(pid_t tid) {
  std::ifstream stat("/proc/self/task/" + std::to_string(tid) + "/stat");
  std::string line;
  std::getline(stat, line);
  const std::size_t close = line.rfind(')');
  return close != std::string::npos && close + 2 < line.size() && line[close + 2] == 'S';
}

TEST(PosixIoTest, ReadsOnThroughShortReadsUpToTheEnd) {
  Pipe pipe;
  ASSERT_EQ(::write(pipe.fds[1], "abc", 3), 3);
  ASSERT_EQ(::write(pipe.fds[1], "defg", 4), 4);
  pipe.CloseWriteEnd();
  char buffer[16] = {};
  int error = -1;
  EXPECT_EQ(ReadUpTo(pipe.fds[0], buffer, 5, error), 5u);
  EXPECT_EQ(error, 0);
  EXPECT_EQ(std::string(buffer, 5), "abcde");
  // What is left, then the end: fewer bytes and no error.
  EXPECT_EQ(ReadUpTo(pipe.fds[0], buffer, sizeof buffer, error), 2u);
  EXPECT_EQ(error, 0);
  EXPECT_EQ(std::string(buffer, 2), "fg");
}

TEST(PosixIoTest, ReadsAndWritesAtAnOffsetLeavingThePosition) {
  char name[] = "/tmp/posix-io-XXXXXX";
  const int fd = ::mkstemp(name);
  ASSERT_GE(fd, 0);
  ::unlink(name);
  int error = -1;
  EXPECT_TRUE(WriteWhole(fd, "0123456789", 10, error));
  EXPECT_TRUE(WriteWholeAt(fd, "xy", 2, 3, error));
  EXPECT_EQ(error, 0);
  EXPECT_EQ(::lseek(fd, 0, SEEK_CUR), 10);
  char buffer[16] = {};
  EXPECT_EQ(ReadUpToAt(fd, buffer, sizeof buffer, 2, error), 8u);
  EXPECT_EQ(error, 0);
  EXPECT_EQ(std::string(buffer, 8), "2xy56789");
  EXPECT_EQ(::lseek(fd, 0, SEEK_CUR), 10);
  ::close(fd);
}

// The whole file however wrong the size it was expected at, and one byte
// past the limit at most, so that a file that grew is told by the length.
TEST(PosixIoTest, ReadAtMostGivesTheFileOrOneByteBeyondTheLimit) {
  char name[] = "/tmp/posix-io-XXXXXX";
  const int fd = ::mkstemp(name);
  ASSERT_GE(fd, 0);
  ::unlink(name);
  const std::string content(10000, 'q');
  int error = -1;
  ASSERT_TRUE(WriteWhole(fd, content.data(), content.size(), error));
  struct Case {
    std::size_t limit;
    std::size_t expected;
    std::size_t size;
  };
  for (const Case c : {Case{20000, 10000, 10000}, Case{20000, 3, 10000}, Case{20000, 50000, 10000},
                       Case{10000, 10000, 10000}, Case{9999, 10000, 10000}, Case{100, 0, 101}, Case{0, 0, 1}}) {
    SCOPED_TRACE(c.limit);
    SCOPED_TRACE(c.expected);
    const std::string got = ReadAtMost(fd, c.limit, c.expected, error);
    EXPECT_EQ(error, 0);
    EXPECT_EQ(got, content.substr(0, c.size));
  }
  ::close(fd);
  EXPECT_TRUE(ReadAtMost(fd, 10, 10, error).empty());
  EXPECT_EQ(error, EBADF);
}

TEST(PosixIoTest, AFailureGivesItsErrno) {
  char buffer[4];
  int error = 0;
  EXPECT_EQ(ReadUpTo(-1, buffer, sizeof buffer, error), 0u);
  EXPECT_EQ(error, EBADF);
  EXPECT_EQ(ReadUpToAt(-1, buffer, sizeof buffer, 0, error), 0u);
  EXPECT_EQ(error, EBADF);
  EXPECT_FALSE(WriteWhole(-1, "a", 1, error));
  EXPECT_EQ(error, EBADF);
  EXPECT_FALSE(WriteWholeAt(-1, "a", 1, 0, error));
  EXPECT_EQ(error, EBADF);
  // A pipe is no file to read at an offset.
  Pipe pipe;
  EXPECT_FALSE(WriteWholeAt(pipe.fds[1], "a", 1, 0, error));
  EXPECT_EQ(error, ESPIPE);
}

// A signal that lands while a read waits (no SA_RESTART) interrupts it;
// the read is taken up again and gets the bytes that come after.
TEST(PosixIoTest, ASignalDuringAReadDoesNotCutIt) {
  struct sigaction action {};
  struct sigaction before {};
  action.sa_handler = Note;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;
  ASSERT_EQ(::sigaction(SIGUSR1, &action, &before), 0);
  g_signalled = false;

  Pipe pipe;
  std::atomic<pid_t> reader_tid{0};
  std::size_t got = 0;
  int error = -1;
  char buffer[4] = {};
  std::thread reader([&] {
    reader_tid = static_cast<pid_t>(::syscall(SYS_gettid));
    got = ReadUpTo(pipe.fds[0], buffer, sizeof buffer, error);
  });
  const pthread_t handle = reader.native_handle();
  while (reader_tid == 0 || !Sleeping(reader_tid)) std::this_thread::yield();
  ASSERT_EQ(::pthread_kill(handle, SIGUSR1), 0);
  while (!g_signalled) std::this_thread::yield();
  ASSERT_EQ(::write(pipe.fds[1], "wxyz", 4), 4);
  reader.join();
  ::sigaction(SIGUSR1, &before, nullptr);

  EXPECT_EQ(got, 4u);
  EXPECT_EQ(error, 0);
  EXPECT_EQ(std::string(buffer, 4), "wxyz");
}

}  // namespace
}  // namespace quarrow::pictures
