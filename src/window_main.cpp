// The window program: started by the `orvane` tray process with the channel to it as descriptor
// 3 (kChildChannelDescriptor), never by hand.

#include <iostream>
#include <string_view>

#include "platform/process.h"
#include "shell/gtk/window_process.h"

int main(int argc, char** argv) {
  bool channel = false, automation = false, unknown = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--channel" && !channel) {
      channel = true;
    } else if (arg == "--automation" && !automation) {
      automation = true;
    } else {
      unknown = true;
    }
  }
  if (!channel || unknown) {
    std::cerr << "orvane-window: this program is started by orvane; run orvane instead.\n";
    return 2;
  }
  return orvane::gtk::run_window_process(orvane::kChildChannelDescriptor, automation);
}
