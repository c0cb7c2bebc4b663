#include "platform/process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <string_view>

#include "platform/errno_text.h"
#include "platform/system_calls.h"
#include "platform/tool_paths.h"
#include "platform/unique_fd.h"
#include "util/text.h"

extern char** environ;

namespace orvane {
namespace {

bool is_regular_file(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

void append_folders(std::vector<std::string>& folders, std::string_view list) {
  for (std::string_view folder : split_nonempty(list, ':')) folders.emplace_back(folder);
}

// posix_spawn's two setup objects, destroyed on every path. Each setup call is checked; the first
// failure is kept and answers for all.
class SpawnSetup {
 public:
  SpawnSetup() {
    actions_ready_ = check(::posix_spawn_file_actions_init(&actions_));
    attributes_ready_ = check(::posix_spawnattr_init(&attributes_));
  }
  SpawnSetup(const SpawnSetup&) = delete;
  SpawnSetup& operator=(const SpawnSetup&) = delete;
  ~SpawnSetup() {
    if (actions_ready_) ::posix_spawn_file_actions_destroy(&actions_);
    if (attributes_ready_) ::posix_spawnattr_destroy(&attributes_);
  }

  // Standard input from `input_path`, standard output and error to the two pipes, nothing else.
  void set_descriptors(const std::string& input_path, int output, int error) {
    if (!ok()) return;
    check(::posix_spawn_file_actions_addopen(&actions_, STDIN_FILENO, input_path.c_str(), O_RDONLY,
                                             0));
    if (ok()) check(::posix_spawn_file_actions_adddup2(&actions_, output, STDOUT_FILENO));
    if (ok()) check(::posix_spawn_file_actions_adddup2(&actions_, error, STDERR_FILENO));
    if (ok()) check(platform::add_close_other_descriptors(&actions_));
  }

  // Standard input from /dev/null, standard output and error as ours, `channel` as the child's
  // kChildChannelDescriptor, nothing else.
  void set_channel(int channel) {
    if (!ok()) return;
    check(::posix_spawn_file_actions_addopen(&actions_, STDIN_FILENO, "/dev/null", O_RDONLY, 0));
    if (ok())
      check(::posix_spawn_file_actions_adddup2(&actions_, channel, kChildChannelDescriptor));
    if (ok()) {
      check(platform::add_close_descriptors_above(&actions_, kChildChannelDescriptor));
    }
  }

  // Standard input from /dev/null, standard output onto our standard error, standard error as
  // ours, nothing else.
  void set_output_to_error() {
    if (!ok()) return;
    check(::posix_spawn_file_actions_addopen(&actions_, STDIN_FILENO, "/dev/null", O_RDONLY, 0));
    if (ok()) check(::posix_spawn_file_actions_adddup2(&actions_, STDERR_FILENO, STDOUT_FILENO));
    if (ok()) check(platform::add_close_other_descriptors(&actions_));
  }

  // The child starts with no blocked signal and every signal at its default action, whatever
  // the calling thread blocks or the program ignores.
  void reset_signals() {
    if (!ok()) return;
    sigset_t none, all;
    ::sigemptyset(&none);
    ::sigfillset(&all);
    check(::posix_spawnattr_setsigmask(&attributes_, &none));
    if (ok()) check(::posix_spawnattr_setsigdefault(&attributes_, &all));
    if (ok())
      check(
          ::posix_spawnattr_setflags(&attributes_, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF));
  }

  bool ok() const { return error_ == 0; }
  int error() const { return error_; }
  const posix_spawn_file_actions_t* actions() const { return &actions_; }
  const posix_spawnattr_t* attributes() const { return &attributes_; }

 private:
  bool check(int result) {
    if (result != 0 && error_ == 0) error_ = result;
    return result == 0;
  }

  posix_spawn_file_actions_t actions_;
  posix_spawnattr_t attributes_;
  bool actions_ready_ = false;
  bool attributes_ready_ = false;
  int error_ = 0;
};

constexpr int kExitPollMilliseconds = 50;

// The soft limit of open files the process started with, once start-up has raised it; 0 until
// then (a limit of 0 leaves a process unable to run anything, so it is never one to give back).
std::atomic<uint64_t> g_child_open_files{0};

// One output stream of the child, read into a bounded string.
struct Stream {
  UniqueFd pipe;
  std::string* sink;
};

// Reads the child's two streams until both end or the child has exited, and reaps the child on
// every path, exceptions included (the pipes are closed first so that a writing child cannot
// block while it is waited for).
class ChildReader {
 public:
  ChildReader(pid_t pid, int output, int error, ProcessOutput& result,
              std::optional<std::chrono::steady_clock::time_point> deadline)
      : pid_(pid),
        deadline_(deadline),
        streams_{Stream{UniqueFd(output), &result.standard_output},
                 Stream{UniqueFd(error), &result.standard_error}},
        result_(result),
        exit_notice_(platform::open_exit_notice(pid)) {}
  ChildReader(const ChildReader&) = delete;
  ChildReader& operator=(const ChildReader&) = delete;
  ~ChildReader() {
    if (reaped_) return;
    close_streams();
    int status = 0;
    while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
  }

  // The exit status as waitpid gives it, or the system's description of a failed wait.
  Result<int> run() {
    // With a deadline the child is watched until it is gone, even after it closed its streams.
    while ((open_streams() > 0 || (deadline_ && !killed_)) && !reaped_) {
      std::array<pollfd, 3> fds{};
      nfds_t count = 0;
      for (const Stream& stream : streams_) {
        fds[count++] = pollfd{stream.pipe.get(), POLLIN, 0};  // a closed one (-1) is ignored
      }
      if (exit_notice_.valid()) fds[count++] = pollfd{exit_notice_.get(), POLLIN, 0};
      const int ready = ::poll(fds.data(), count, poll_timeout());
      if (ready < 0) {
        if (errno == EINTR) continue;
        break;  // cannot happen with valid descriptors; stop reading and wait for the child
      }
      for (size_t i = 0; i < streams_.size(); ++i) {
        if (fds[i].revents != 0) read_once(streams_[i]);
      }
      const bool exit_noticed = exit_notice_.valid() ? fds[2].revents != 0 : true;
      if (exit_noticed && try_reap()) drain_pipes();
    }
    if (!reaped_) {
      close_streams();  // whatever is left unread, a child still writing must not block on it
      while (::waitpid(pid_, &status_, 0) < 0) {
        if (errno != EINTR) {
          wait_error_ = errno;
          break;
        }
      }
      reaped_ = true;
    }
    if (wait_error_ != 0) return Failure{errno_sentence(wait_error_)};
    return status_;
  }

 private:
  // Milliseconds to wait for the next event: none (-1) when the exit notice will wake us and no
  // deadline applies. A deadline that has passed kills the child first.
  int poll_timeout() {
    int timeout = exit_notice_.valid() ? -1 : kExitPollMilliseconds;
    if (!deadline_ || killed_) return timeout;
    const auto left =
        std::chrono::ceil<std::chrono::milliseconds>(*deadline_ - std::chrono::steady_clock::now())
            .count();
    if (left > 0) {
      const int bounded = static_cast<int>(std::min<long long>(left, 60'000));
      return timeout < 0 ? bounded : std::min(timeout, bounded);
    }
    ::kill(pid_, SIGKILL);  // the child is not reaped yet, so the pid is still its own
    killed_ = true;
    result_.timed_out = true;
    return timeout;
  }

  size_t open_streams() const {
    return static_cast<size_t>(
        std::count_if(streams_.begin(), streams_.end(),
                      [](const Stream& stream) { return stream.pipe.valid(); }));
  }

  void close_streams() {
    for (Stream& stream : streams_) stream.pipe.reset();
  }

  // Appends up to `count` bytes to the stream's text; past the limit, stops reading both streams.
  void keep(Stream& stream, const char* bytes, size_t count) {
    const size_t room = kProcessOutputLimit - std::min(stream.sink->size(), kProcessOutputLimit);
    stream.sink->append(bytes, std::min(count, room));
    if (count > room) {
      result_.output_over_limit = true;
      close_streams();
    }
  }

  void read_once(Stream& stream) {
    const ssize_t count = ::read(stream.pipe.get(), buffer_.data(), buffer_.size());
    if (count > 0) {
      keep(stream, buffer_.data(), static_cast<size_t>(count));
    } else if (count == 0 || (errno != EINTR && errno != EAGAIN)) {
      stream.pipe.reset();
    }
  }

  // True once the child is gone: reaped here, or (when the program lets children reap
  // themselves) no longer there to wait for.
  bool try_reap() {
    pid_t done;
    while ((done = ::waitpid(pid_, &status_, WNOHANG)) < 0 && errno == EINTR) {
    }
    if (done == 0) return false;
    if (done < 0) wait_error_ = errno;
    reaped_ = true;
    return true;
  }

  // After the child's exit: reads what is in the pipes now and no more, since a descendant that
  // inherited them may hold them open (and go on writing) for as long as it likes.
  void drain_pipes() {
    for (Stream& stream : streams_) {
      int pending = 0;
      if (!stream.pipe.valid() || ::ioctl(stream.pipe.get(), FIONREAD, &pending) != 0) continue;
      size_t left = static_cast<size_t>(std::max(pending, 0));
      while (left > 0 && stream.pipe.valid()) {
        const ssize_t count =
            ::read(stream.pipe.get(), buffer_.data(), std::min(left, buffer_.size()));
        if (count < 0 && errno == EINTR) continue;
        if (count <= 0) break;
        left -= static_cast<size_t>(count);
        keep(stream, buffer_.data(), static_cast<size_t>(count));
      }
    }
    close_streams();
  }

  pid_t pid_;
  std::optional<std::chrono::steady_clock::time_point> deadline_;
  bool killed_ = false;
  std::array<Stream, 2> streams_;
  ProcessOutput& result_;
  UniqueFd exit_notice_;
  bool reaped_ = false;
  int status_ = 0;
  int wait_error_ = 0;
  std::array<char, 65536> buffer_;
};

// Starts `launch` with `setup`'s descriptors and signals: the child's pid, or the system's reason.
Result<pid_t> spawn(const Launch& launch, const SpawnSetup& setup) {
  std::vector<char*> argv;
  for (const auto& argument : launch.argv) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  pid_t pid = 0;
  const int spawn_error = ::posix_spawn(&pid, launch.path.c_str(), setup.actions(),
                                        setup.attributes(), argv.data(), environ);
  if (spawn_error != 0) return Failure{errno_sentence(spawn_error)};
  return pid;
}

}  // namespace

// posix_spawn has no attribute for limits, and setting the child's limit from here after the spawn
// would race with the program's own start; prlimit sets it on itself and only then executes the
// program, so the program never runs with the raised one.
Launch launch_for(const std::string& program, const std::string& resolved,
                  const std::vector<std::string>& arguments) {
  Launch launch;
  const auto limit = child_open_file_limit();
  if (limit && *platform::kPrlimitPath != '\0') {
    launch.path = platform::kPrlimitPath;
    launch.argv = {"prlimit", "--nofile=" + std::to_string(*limit) + ":", "--", resolved};
  } else {
    launch.path = resolved;
    launch.argv = {program};
  }
  launch.argv.insert(launch.argv.end(), arguments.begin(), arguments.end());
  return launch;
}

Result<std::string> find_program(const std::string& program) {
  if (program.empty()) return Failure{errno_sentence(ENOENT)};
  if (program.find('/') != std::string::npos) {
    if (is_regular_file(program) && ::access(program.c_str(), X_OK) == 0) return program;
    return Failure{errno_sentence(::access(program.c_str(), F_OK) == 0 ? EACCES : ENOENT)};
  }
  std::vector<std::string> folders;
  if (const char* tools = std::getenv("ORVANE_TOOLS_DIR"); tools && *tools)
    folders.emplace_back(tools);
  if (const char* path = std::getenv("PATH")) append_folders(folders, path);
  // As the shell does: the first executable file wins; a file found that may not be executed
  // is reported as such when nothing executable comes after it.
  bool found_unexecutable = false;
  for (const auto& folder : folders) {
    std::string candidate = folder + "/" + program;
    if (!is_regular_file(candidate)) continue;
    if (::access(candidate.c_str(), X_OK) == 0) return candidate;
    found_unexecutable = true;
  }
  return Failure{errno_sentence(found_unexecutable ? EACCES : ENOENT)};
}

Result<ProcessOutput> run_process(const std::string& program,
                                  const std::vector<std::string>& arguments,
                                  const std::string& input_path,
                                  std::optional<std::chrono::milliseconds> time_limit) {
  auto resolved = find_program(program);
  if (!resolved) return Failure{resolved.error()};

  int out_pipe[2], err_pipe[2];
  if (int error = platform::open_cloexec_pipe(out_pipe)) return Failure{errno_sentence(error)};
  UniqueFd out_read(out_pipe[0]), out_write(out_pipe[1]);
  if (int error = platform::open_cloexec_pipe(err_pipe)) return Failure{errno_sentence(error)};
  UniqueFd err_read(err_pipe[0]), err_write(err_pipe[1]);

  SpawnSetup setup;
  setup.set_descriptors(input_path, out_write.get(), err_write.get());
  setup.reset_signals();
  if (!setup.ok()) return Failure{errno_sentence(setup.error())};

  std::optional<std::chrono::steady_clock::time_point> deadline;
  if (time_limit) deadline = std::chrono::steady_clock::now() + *time_limit;
  const auto started = spawn(launch_for(program, resolved.value(), arguments), setup);
  if (!started) return Failure{started.error()};
  const pid_t pid = started.value();
  out_write.reset();
  err_write.reset();

  ProcessOutput output;
  int status = 0;
  {
    ChildReader reader(pid, out_read.release(), err_read.release(), output, deadline);
    auto waited = reader.run();
    if (!waited) return Failure{waited.error()};
    status = waited.value();
  }
  output.exit_status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  output.succeeded = output.exit_status == 0 && !output.output_over_limit && !output.timed_out;
  return output;
}

Result<int> start_with_channel(const std::string& path, const std::vector<std::string>& arguments,
                               int channel) {
  // dup2 onto itself would leave the descriptor close-on-exec; move it out of the way first.
  UniqueFd moved(channel == kChildChannelDescriptor
                     ? ::fcntl(channel, F_DUPFD_CLOEXEC, kChildChannelDescriptor + 1)
                     : -1);
  if (channel == kChildChannelDescriptor) {
    if (moved.get() < 0) return Failure{errno_sentence(errno)};
    channel = moved.get();
  }
  SpawnSetup setup;
  setup.set_channel(channel);
  setup.reset_signals();
  if (!setup.ok()) return Failure{errno_sentence(setup.error())};
  Launch launch{path, {path}};
  launch.argv.insert(launch.argv.end(), arguments.begin(), arguments.end());
  const auto started = spawn(launch, setup);
  if (!started) return Failure{started.error()};
  return static_cast<int>(started.value());
}

Result<int> start_with_output_to_error(const std::string& program,
                                       const std::vector<std::string>& arguments) {
  auto resolved = find_program(program);
  if (!resolved) return Failure{resolved.error()};
  SpawnSetup setup;
  setup.set_output_to_error();
  setup.reset_signals();
  if (!setup.ok()) return Failure{errno_sentence(setup.error())};
  const auto started = spawn(launch_for(program, resolved.value(), arguments), setup);
  if (!started) return Failure{started.error()};
  return static_cast<int>(started.value());
}

void raise_open_file_limit() {
  rlimit limit{};
  if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur >= limit.rlim_max ||
      limit.rlim_cur == 0 || limit.rlim_cur == RLIM_INFINITY) {
    return;
  }
  const rlim_t original = limit.rlim_cur;
  limit.rlim_cur = limit.rlim_max;
  if (::setrlimit(RLIMIT_NOFILE, &limit) != 0) return;  // an unlimited hard limit may be refused
  g_child_open_files.store(static_cast<uint64_t>(original));
}

std::optional<uint64_t> child_open_file_limit() {
  const uint64_t limit = g_child_open_files.load();
  if (limit == 0) return std::nullopt;
  return limit;
}

void reserve_standard_descriptors() {
  for (int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
    if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    // Read-only for standard output, so that a write still fails as it would have.
    const int flags = fd == STDERR_FILENO ? O_WRONLY : O_RDONLY;
    const int opened = ::open("/dev/null", flags);
    if (opened >= 0 && opened != fd) {
      ::dup2(opened, fd);
      ::close(opened);
    }
  }
}

}  // namespace orvane
