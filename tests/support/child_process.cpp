/*
 * Starts a child process, gathers what it writes through pipes and turns its wait status into an
 * exit code. One way spawns a program found in PATH, with a file as its input, and polls two
 * output pipes; the other forks the test itself, feeds it from memory and then reads one pipe. In
 * both, the parent closes its copies of the child's pipe ends before reading, since a read reports
 * the end only once no writer is left, and it waits for the child after the output has ended.
 */
#include "support/child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

extern char** environ;

namespace childprocess {

int Run(const std::vector<std::string>& words, std::string* output, const std::string& input,
        std::string* errors) {
  int out[2];
  int err[2];
  if (pipe(out) != 0) return -1;
  if (pipe(err) != 0) {
    close(out[0]);
    close(out[1]);
    return -1;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The actions run in the child in the order added, so the pipe ends are in place as streams 1
  // and 2 before the reading ends are closed.
  posix_spawn_file_actions_addopen(&actions, 0, input.c_str(), O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_adddup2(&actions, errors != nullptr ? err[1] : out[1], 2);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  posix_spawn_file_actions_addclose(&actions, err[0]);
  std::vector<char*> argv;
  // argv points into `words`, which must stay unchanged until the spawn has returned.
  for (const auto& word : words) argv.push_back(const_cast<char*>(word.c_str()));
  argv.push_back(nullptr);
  pid_t child = 0;
  const int spawned = posix_spawnp(&child, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  close(out[1]);
  close(err[1]);
  // Both streams at once, so that neither fills its pipe while the other
  // is read.
  std::string* into[2] = {output, errors};
  for (std::string* text : into) {
    if (text != nullptr) text->clear();
  }
  pollfd streams[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
  int streamsOpen = 2;
  char buffer[4096];
  while (streamsOpen > 0 && poll(streams, 2, -1) > 0) {
    for (int i = 0; i < 2; ++i) {
      // A closed stream has fd -1, which poll skips, leaving its revents at 0.
      if (streams[i].fd < 0 || streams[i].revents == 0) continue;
      const ssize_t got = read(streams[i].fd, buffer, sizeof(buffer));
      if (got > 0) {
        // Output nobody asked for is still read, or the child would block on a full pipe.
        if (into[i] != nullptr) into[i]->append(buffer, static_cast<size_t>(got));
        continue;
      }
      close(streams[i].fd);
      streams[i].fd = -1;
      --streamsOpen;
    }
  }
  for (const pollfd& stream : streams) {
    if (stream.fd >= 0) close(stream.fd);
  }
  // With no child started both pipes end at once, so the loop above has finished, and there is
  // nothing to wait for.
  if (spawned != 0) return 127;
  int status = 0;
  waitpid(child, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

Ended RunForked(const std::function<void()>& child, const std::string& input) {
  Ended ended;
  int in[2];
  int out[2];
  if (pipe(in) != 0) return ended;
  if (pipe(out) != 0) {
    close(in[0]);
    close(in[1]);
    return ended;
  }
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(in[0], 0);
    dup2(out[1], 1);
    // The child must drop its copy of in[1] too, or its standard input would never end.
    for (const int end : {in[0], in[1], out[0], out[1]}) close(end);
    child();
    // _exit skips the exit handlers and the buffered output that the child inherited from the
    // test.
    _exit(127);
  }
  close(in[0]);
  close(out[1]);
  // A child that ends before it reads its input would end the test with
  // SIGPIPE: the signal is held while the input is written, and one that
  // came is taken, so that the child's own end is what the test sees.
  sigset_t pipeSignal;
  sigset_t held;
  sigemptyset(&pipeSignal);
  sigaddset(&pipeSignal, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &pipeSignal, &held);
  for (size_t at = 0; pid > 0 && at < input.size();) {
    const ssize_t put = write(in[1], input.data() + at, input.size() - at);
    if (put <= 0) break;
    at += static_cast<size_t>(put);
  }
  const struct timespec noWait = {0, 0};
  // A pending SIGPIPE has to be taken before the old mask returns, since unblocking would deliver
  // it. The zero timeout makes this return at once when none came.
  sigtimedwait(&pipeSignal, nullptr, &noWait);
  pthread_sigmask(SIG_SETMASK, &held, nullptr);
  close(in[1]);
  char buffer[4096];
  ssize_t got;
  while ((got = read(out[0], buffer, sizeof(buffer))) > 0) {
    ended.output.append(buffer, static_cast<size_t>(got));
  }
  close(out[0]);
  if (pid < 0) return ended;
  int status = 0;
  waitpid(pid, &status, 0);
  // A child that ends with exit(3) gives 3 and signal 0; one killed by SIGKILL gives -1 and 9.
  ended.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  ended.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
  return ended;
}

}  // namespace childprocess
