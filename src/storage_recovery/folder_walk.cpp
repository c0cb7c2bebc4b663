#include "storage_recovery/folder_walk.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include "platform/errno_text.h"
#include "storage_recovery/file_system.h"

namespace orvane {
namespace {

bool is_dot_or_dot_dot(const char* name) {
  return name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'));
}

// One folder on the way down. While held, `dir` owns its descriptor and, unless the folder was
// listed ahead, is read as the walk goes; entries read ahead wait in `pending`.
struct Frame {
  DIR* dir = nullptr;
  std::vector<std::string> pending;
  size_t next = 0;
  bool listed = false;  // every entry still to visit is in `pending`
  std::string name;     // in its parent
  struct stat info {};  // as its parent's listing saw it

  int fd() const { return ::dirfd(dir); }
  void close() {
    if (dir != nullptr) ::closedir(dir);
    dir = nullptr;
  }
};

class Walk {
 public:
  Walk(FolderVisitor& visitor, const WalkOptions& options)
      : visitor_(visitor),
        limit_(options.held_limit == 0 ? 1 : options.held_limit),
        list_first_(options.list_first) {}
  Walk(const Walk&) = delete;
  Walk& operator=(const Walk&) = delete;
  ~Walk() {
    for (Frame& frame : frames_) frame.close();
  }

  Status run(int folder) {
    // A descriptor of its own, so the caller's stays open and unmoved.
    const int fd = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return fail(errno);
    Frame root;
    if (::fstat(fd, &root.info) != 0) {
      const int error = errno;
      ::close(fd);
      return fail(error);
    }
    if (int error = open_frame(root, fd)) {
      root.close();
      return fail(error);
    }
    frames_.push_back(std::move(root));
    while (!frames_.empty()) {
      int error = 0;
      const char* name = next_name(frames_.back(), error);
      if (name == nullptr) {
        if (error != 0 && !visitor_.pass_over(error)) return fail(error);
        if (auto left = leave(); !left) return left;
        continue;
      }
      if (auto stepped = step(name); !stepped) return stepped;
    }
    return Done{};
  }

 private:
  static Failure fail(int error) { return Failure{errno_sentence(error)}; }

  // Takes over `fd`; lists the folder whole when asked to. 0 or the errno value.
  int open_frame(Frame& frame, int fd) {
    frame.dir = ::fdopendir(fd);
    if (frame.dir == nullptr) {
      const int error = errno;
      ::close(fd);
      return error;
    }
    if (list_first_) return read_ahead(frame);
    return 0;
  }

  // Reads the rest of the folder's listing into `pending`. 0 or the errno value of a failed read;
  // what was read before it stays.
  static int read_ahead(Frame& frame) {
    frame.pending.erase(frame.pending.begin(),
                        frame.pending.begin() + static_cast<std::ptrdiff_t>(frame.next));
    frame.next = 0;
    frame.listed = true;
    while (true) {
      errno = 0;
      const dirent* entry = ::readdir(frame.dir);
      if (entry == nullptr) return errno;
      if (!is_dot_or_dot_dot(entry->d_name)) frame.pending.emplace_back(entry->d_name);
    }
  }

  // The next entry to visit, or null at the end (`error` set when a read failed).
  static const char* next_name(Frame& frame, int& error) {
    if (frame.next < frame.pending.size()) return frame.pending[frame.next++].c_str();
    if (frame.listed) return nullptr;
    while (true) {
      errno = 0;
      const dirent* entry = ::readdir(frame.dir);
      if (entry == nullptr) {
        error = errno;
        frame.listed = true;
        return nullptr;
      }
      if (!is_dot_or_dot_dot(entry->d_name)) return entry->d_name;
    }
  }

  Status step(const char* name) {
    const int parent = frames_.back().fd();
    struct stat info {};
    if (::fstatat(parent, name, &info, AT_SYMLINK_NOFOLLOW) != 0) {
      const int error = errno;
      if (error == ENOENT || visitor_.pass_over(error)) return Done{};
      return fail(error);
    }
    auto enter = visitor_.visit(parent, name, info);
    if (!enter) return Failure{enter.error()};
    if (!enter.value() || !S_ISDIR(info.st_mode)) return Done{};

    int error = 0;
    const int fd = ::openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
      error = errno;
    } else {
      struct stat opened {};
      if (::fstat(fd, &opened) != 0) {
        error = errno;
      } else if (opened.st_dev != info.st_dev || opened.st_ino != info.st_ino) {
        error = ESTALE;  // swapped since it was listed
      }
      if (error != 0) ::close(fd);
    }
    if (error != 0) {
      if (error == ENOENT || visitor_.pass_over(error)) return Done{};
      return fail(error);
    }
    Frame child;
    child.name = name;  // copied before a parent's listing may move on
    child.info = info;
    if ((error = hold_one_more()) != 0) {
      ::close(fd);
      return fail(error);
    }
    error = open_frame(child, fd);
    if (error != 0 && child.dir == nullptr) {
      if (visitor_.pass_over(error)) return Done{};
      return fail(error);
    }
    visitor_.enter(child.name.c_str(), child.info);
    frames_.push_back(std::move(child));
    if (error != 0 && !visitor_.pass_over(error)) return fail(error);
    return Done{};
  }

  // Makes room for one more held folder by closing the outermost held one, its remaining entries
  // read ahead. 0 or the errno value.
  int hold_one_more() {
    if (frames_.size() - first_held_ < limit_) return 0;
    Frame& outer = frames_[first_held_];
    if (!outer.listed) {
      if (int error = read_ahead(outer); error != 0 && !visitor_.pass_over(error)) return error;
    }
    outer.close();
    ++first_held_;
    return 0;
  }

  // Ends the innermost folder: its parent is opened again when it was closed, then the visitor
  // hears that the folder is done.
  Status leave() {
    Frame done = std::move(frames_.back());
    frames_.pop_back();
    if (frames_.empty()) {
      done.close();
      return Done{};
    }
    Frame& parent = frames_.back();
    if (parent.dir == nullptr) {
      const int fd = ::openat(done.fd(), "..", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
      if (fd < 0) {
        const int error = errno;
        done.close();
        return fail(error);
      }
      struct stat reopened {};
      int error = 0;
      if (::fstat(fd, &reopened) != 0) {
        error = errno;
      } else if (reopened.st_dev != parent.info.st_dev || reopened.st_ino != parent.info.st_ino) {
        error = ESTALE;  // the folder was moved away from its parent during the walk
      }
      if (error == 0) {
        parent.dir = ::fdopendir(fd);
        if (parent.dir == nullptr) error = errno;
      }
      if (error != 0) {
        if (parent.dir == nullptr) ::close(fd);
        done.close();
        return fail(error);
      }
      first_held_ = frames_.size() - 1;
    }
    done.close();
    return visitor_.leave(parent.fd(), done.name, done.info);
  }

  FolderVisitor& visitor_;
  size_t limit_;
  bool list_first_;
  std::vector<Frame> frames_;
  size_t first_held_ = 0;  // frames before it are closed, from it on held
};

}  // namespace

Status walk_folder(int folder, FolderVisitor& visitor, const WalkOptions& options) {
  Walk walk(visitor, options);
  return walk.run(folder);
}

}  // namespace orvane
