#pragma once

// Follows the machine waking from suspend: logind's PrepareForSleep(false) on the system bus.
// Without a system bus (a container, a test without one) nothing is watched and nothing is said.

#include <gio/gio.h>

#include <functional>
#include <memory>

namespace orvane::gtk {

class ResumeWatcher {
 public:
  // `on_resume` runs on the main loop each time the machine has woken.
  explicit ResumeWatcher(std::function<void()> on_resume);
  ~ResumeWatcher();
  ResumeWatcher(const ResumeWatcher&) = delete;
  ResumeWatcher& operator=(const ResumeWatcher&) = delete;

 private:
  static void on_signal(GDBusConnection*, const char*, const char*, const char*, const char*,
                        GVariant* parameters, gpointer self);
  void connected(GDBusConnection* bus);

  std::function<void()> on_resume_;
  GCancellable* cancellable_;
  GDBusConnection* bus_ = nullptr;
  guint subscription_ = 0;
  // Held by this watcher alone; the connection's answer keeps a weak reference.
  std::shared_ptr<ResumeWatcher*> self_ = std::make_shared<ResumeWatcher*>(this);
};

}  // namespace orvane::gtk
