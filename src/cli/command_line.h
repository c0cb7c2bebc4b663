#pragma once

namespace orvane {

// The `orvane` program: its options, subcommands and exit statuses.
int run_command_line(int argc, char** argv);

}  // namespace orvane
