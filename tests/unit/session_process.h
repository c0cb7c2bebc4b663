#pragma once

// A real `orvane session --allow-changes` process that a test feeds one request line at a time,
// with the test's environment. Several can run at once: a request is sent without waiting, and
// its answer is read later, within a deadline.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>

extern char** environ;

namespace orvane::testing {

// `Json` is the answer's type: nlohmann::ordered_json where a test checks the order of keys.
template <class Json>
class BasicSessionProcess {
 public:
  BasicSessionProcess() {
    int in[2], out[2];
    if (::pipe2(in, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
    if (::pipe2(out, O_CLOEXEC) != 0) {
      ::close(in[0]);
      ::close(in[1]);
      throw std::runtime_error("pipe failed");
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    char program[] = ORVANE_BINARY;
    char session[] = "session";
    char allow[] = "--allow-changes";
    char* argv[] = {program, session, allow, nullptr};
    const int error = ::posix_spawn(&pid_, program, &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(in[0]);
    ::close(out[1]);
    requests_ = in[1];
    answers_ = out[0];
    if (error != 0) {
      pid_ = -1;
      throw std::runtime_error("cannot start orvane");
    }
  }

  ~BasicSessionProcess() {
    ::close(requests_);  // the end of input ends the session
    if (pid_ > 0) {
      // A session that does not end by itself within the deadline is ended, so no test leaves a
      // process behind.
      const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
      int status = 0;
      while (::waitpid(pid_, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() >= deadline) {
          ::kill(pid_, SIGKILL);
          ::waitpid(pid_, &status, 0);
          break;
        }
        ::poll(nullptr, 0, 10);
      }
    }
    ::close(answers_);
  }

  BasicSessionProcess(const BasicSessionProcess&) = delete;
  BasicSessionProcess& operator=(const BasicSessionProcess&) = delete;

  pid_t pid() const { return pid_; }

  // Sends one request without waiting for its answer.
  void send(const std::string& command, const Json& args = Json::object()) {
    const std::string line = Json{{"command", command}, {"args", args}}.dump() + "\n";
    for (size_t sent = 0; sent < line.size();) {
      const ssize_t wrote = ::write(requests_, line.data() + sent, line.size() - sent);
      if (wrote < 0 && errno == EINTR) continue;
      if (wrote <= 0) throw std::runtime_error("the session stopped reading its requests");
      sent += static_cast<size_t>(wrote);
    }
  }

  // The next answer line, parsed; throws when none comes within `deadline`.
  Json receive(std::chrono::milliseconds deadline = std::chrono::seconds(60)) {
    const auto until = std::chrono::steady_clock::now() + deadline;
    for (;;) {
      if (const auto end = buffer_.find('\n'); end != std::string::npos) {
        const std::string line = buffer_.substr(0, end);
        buffer_.erase(0, end + 1);
        return Json::parse(line);
      }
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          until - std::chrono::steady_clock::now());
      if (left.count() <= 0) throw std::runtime_error("no answer from the session in time");
      pollfd ready{answers_, POLLIN, 0};
      const int polled = ::poll(&ready, 1, static_cast<int>(left.count()));
      if (polled < 0 && errno == EINTR) continue;
      if (polled <= 0) continue;  // the deadline is checked above
      char chunk[4096];
      const ssize_t got = ::read(answers_, chunk, sizeof chunk);
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) throw std::runtime_error("the session ended without answering");
      buffer_.append(chunk, static_cast<size_t>(got));
    }
  }

  Json ask(const std::string& command, const Json& args = Json::object()) {
    send(command, args);
    return receive();
  }

 private:
  pid_t pid_ = -1;
  int requests_ = -1;
  int answers_ = -1;
  std::string buffer_;
};

using SessionProcess = BasicSessionProcess<nlohmann::json>;

}  // namespace orvane::testing
