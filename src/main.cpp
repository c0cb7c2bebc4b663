/*
 * Runs the command line with a callback that starts the GTK desktop, passing on the start choice
 * and the automation flag.
 */
#include "cli/command_line.h"
#include "shell/gtk/gtk_desktop.h"

int main(int argc, char** argv) {
  return orvane::run_command_line(argc, argv, [](orvane::ShowAtStart show, bool automation) {
    orvane::gtk::ShellOptions options;
    options.automation = automation;
    return orvane::gtk::run_desktop(show, options);
  });
}
