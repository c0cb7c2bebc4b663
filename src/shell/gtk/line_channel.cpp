#include "shell/gtk/line_channel.h"

#include <fcntl.h>
#include <glib-unix.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <mutex>

#include "shell/gtk/main_loop.h"

namespace orvane::gtk {
namespace {

// At most this much is read in one turn of the main loop, so a peer that floods the channel
// cannot keep the loop from everything else; the rest is read on the next turns.
constexpr size_t kReadBudgetBytes = 1024 * 1024;

}  // namespace

struct LineChannel::Core : std::enable_shared_from_this<Core> {
  int fd = -1;
  size_t limit = 0;
  size_t queue_limit = 0;
  Handlers handlers;
  guint read_source = 0;
  guint write_source = 0;
  std::string input;
  bool dropping = false;  // inside a line past the limit
  bool closed = false;
  std::mutex outgoing_lock;
  std::string outgoing;

  void close_now() {
    if (closed) return;
    closed = true;
    if (read_source != 0) g_source_remove(read_source);
    if (write_source != 0) g_source_remove(write_source);
    read_source = write_source = 0;
    ::close(fd);
    fd = -1;
  }

  void closed_by_peer() {
    if (closed) return;
    close_now();
    // The handler may destroy the channel; nothing of this object is touched after it.
    auto on_closed = handlers.on_closed;
    if (on_closed) on_closed();
  }

  void take(const char* data, size_t size) {
    for (size_t i = 0; i < size; ++i) {
      if (data[i] != '\n') {
        if (dropping) continue;
        if (input.size() == limit) {
          input.clear();
          dropping = true;
          continue;
        }
        input.push_back(data[i]);
        continue;
      }
      if (dropping) {
        dropping = false;
        if (handlers.on_too_long) handlers.on_too_long();
      } else {
        std::string line;
        line.swap(input);
        if (handlers.on_line) handlers.on_line(line);
      }
      if (closed) return;
    }
  }

  // Reads what is there; false once the channel is closed.
  bool read_some() {
    std::array<char, 65536> buffer;
    // A handler may close the channel or drop its last reference while lines are handed out.
    auto keep = shared_from_this();
    for (size_t read = 0; read < kReadBudgetBytes;) {
      const ssize_t got = ::recv(fd, buffer.data(), buffer.size(), 0);
      if (got > 0) {
        take(buffer.data(), static_cast<size_t>(got));
        if (closed) return false;
        read += static_cast<size_t>(got);
        continue;
      }
      if (got < 0 && errno == EINTR) continue;
      if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return true;
      closed_by_peer();
      return false;
    }
    return true;  // more may wait: the source fires again on the next turn
  }

  // Writes what the socket takes. A peer that has left more than `queue_limit` unread is stuck;
  // the channel closes as if it had gone (when `may_close`), rather than grow without end.
  void flush(bool may_close = true) {
    if (closed) return;
    std::unique_lock lock(outgoing_lock);
    while (!outgoing.empty()) {
      const ssize_t sent = ::send(fd, outgoing.data(), outgoing.size(), MSG_NOSIGNAL);
      if (sent > 0) {
        outgoing.erase(0, static_cast<size_t>(sent));
        continue;
      }
      if (sent < 0 && errno == EINTR) continue;
      if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
      // The other end is gone; reading notices and says so.
      outgoing.clear();
      return;
    }
    if (outgoing.size() > queue_limit && may_close) {
      outgoing.clear();
      lock.unlock();
      auto keep = shared_from_this();
      closed_by_peer();
      return;
    }
    if (outgoing.empty() || write_source != 0) return;
    write_source = g_unix_fd_add(
        fd, G_IO_OUT,
        +[](int, GIOCondition, gpointer data) -> gboolean {
          auto* core = static_cast<Core*>(data);
          core->write_source = 0;
          core->flush();
          return G_SOURCE_REMOVE;
        },
        this);
  }
};

LineChannel::LineChannel(int fd, size_t line_limit, Handlers handlers)
    : core_(std::make_shared<Core>()) {
  core_->fd = fd;
  core_->limit = line_limit;
  core_->queue_limit = 4 * line_limit;
  core_->handlers = std::move(handlers);
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
  core_->read_source = g_unix_fd_add(
      fd, GIOCondition(G_IO_IN | G_IO_HUP | G_IO_ERR),
      +[](int, GIOCondition, gpointer data) -> gboolean {
        // Once closed, the source is already removed and the core may be gone.
        return static_cast<Core*>(data)->read_some() ? G_SOURCE_CONTINUE : G_SOURCE_REMOVE;
      },
      core_.get());
}

LineChannel::~LineChannel() {
  // Lines still queued go out now, as far as the socket takes them without waiting.
  core_->flush(false);
  core_->close_now();
}

bool LineChannel::open() const {
  return !core_->closed;
}

void LineChannel::send(std::string line) {
  line.push_back('\n');
  {
    std::lock_guard lock(core_->outgoing_lock);
    core_->outgoing += line;
  }
  // From a worker the main loop writes it, if the channel still exists then.
  in_main_loop([weak = std::weak_ptr<Core>(core_)] {
    if (auto core = weak.lock()) core->flush();
  });
}

}  // namespace orvane::gtk
