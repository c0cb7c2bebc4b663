// The power supply as the kernel shows it under /sys/class/power_supply, built in a scratch
// folder: one supply a folder, one attribute a file.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "platform/linux/power_supply.h"
#include "test_support.h"

namespace orvane {
namespace {

using Attributes = std::map<std::string, std::string>;

// One supply folder to build: its folder name, and each attribute file's name with its content.
struct Supply {
  std::string name;
  Attributes attributes;
};

// Writes each attribute as a file in folder/name, creating folders as needed. The value is written
// exactly as given, so a case can leave off the trailing newline or leave the file empty.
void write_supply(const std::string& folder, const Supply& supply) {
  std::filesystem::create_directories(folder + "/" + supply.name);
  for (const auto& [attribute, value] : supply.attributes) {
    std::ofstream(folder + "/" + supply.name + "/" + attribute) << value;
  }
}

// A supply of type Mains named AC whose online file holds the given text, such as "1\n" for
// plugged in.
Supply mains(const char* online) {
  return {"AC", {{"type", "Mains\n"}, {"online", online}}};
}

Supply battery(const char* name, const char* status, const char* capacity) {
  return {name, {{"type", "Battery\n"}, {"status", status}, {"capacity", capacity}}};
}

// The table pins the rules. No supplies at all means mains. A battery reporting Discharging means
// on battery unless a mains supply is online. Charging without mains is not on battery. With two
// batteries, the lowest capacity is reported. A battery with scope Device is ignored, and so is a
// supply of unknown type. A capacity outside 0 to 100, not a plain number, or empty gives no
// percent, without changing the battery decision.
TEST(ReadPowerState, ReadsTheMachinesSuppliesAndIgnoresWhatItCannotTrust) {
  struct Case {
    const char* what;
    std::vector<Supply> supplies;
    bool on_battery;
    std::optional<int> percent;
  };
  Supply mouse = battery("hidpp_battery_0", "Discharging\n", "5\n");
  // The scope attribute marks this battery as a peripheral's, which is what makes the reader
  // ignore it.
  mouse.attributes["scope"] = "Device\n";
  const Case cases[] = {
      {"no supplies: a desktop on mains", {}, false, std::nullopt},
      {"mains only", {mains("1\n")}, false, std::nullopt},
      {"plugged in, charged", {mains("1\n"), battery("BAT0", "Full\n", "100\n")}, false, 100},
      {"unplugged", {mains("0\n"), battery("BAT0", "Discharging\n", "15\n")}, true, 15},
      {"no mains supply at all", {battery("BAT0", "Discharging\n", "80\n")}, true, 80},
      {"a battery that says discharging while the mains is online",
       {mains("1\n"), battery("BAT0", "Discharging\n", "50\n")},
       false,
       50},
      {"charging without a mains supply", {battery("BAT0", "Charging\n", "40\n")}, false, 40},
      {"two batteries: the lower one counts",
       {battery("BAT0", "Discharging\n", "70\n"), battery("BAT1", "Discharging\n", "30\n")},
       true,
       30},
      {"a mouse's battery says nothing about the machine",
       {mains("1\n"), mouse},
       false,
       std::nullopt},
      {"no trailing newline", {battery("BAT0", "Discharging", "42")}, true, 42},
      {"capacity above 100", {battery("BAT0", "Discharging\n", "150\n")}, true, std::nullopt},
      {"negative capacity", {battery("BAT0", "Discharging\n", "-1\n")}, true, std::nullopt},
      {"capacity not a number", {battery("BAT0", "Discharging\n", "4x\n")}, true, std::nullopt},
      {"empty capacity", {battery("BAT0", "Discharging\n", "")}, true, std::nullopt},
      {"a supply of an unknown type",
       {{"USB0", {{"type", "USB\n"}, {"online", "1\n"}}}},
       false,
       std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case gets a fresh scratch folder, so supplies written for one row never show up in the
    // next.
    testing::ScratchFolder folder;
    for (const Supply& supply : c.supplies) write_supply(folder.path(), supply);
    const platform::PowerState state = platform::read_power_state(folder.path());
    EXPECT_EQ(state.on_battery, c.on_battery);
    EXPECT_EQ(state.battery_percent, c.percent);
  }
}

// Supply entries that are links into the device tree are followed. Attribute files that are links,
// or not regular files, are skipped. With status unread the battery no longer counts as
// discharging, and with capacity unread there is no percent.
TEST(ReadPowerState, FollowsTheSupplyLinksButNoLinkedOrBlockingAttribute) {
  testing::ScratchFolder root;
  // The kernel lists each supply as a link into its device tree.
  const std::string devices = root.path() + "/devices", supplies = root.path() + "/power_supply";
  write_supply(devices, battery("BAT0", "Discharging\n", "12\n"));
  std::filesystem::create_directories(supplies);
  std::filesystem::create_directory_symlink(devices + "/BAT0", supplies + "/BAT0");
  auto state = platform::read_power_state(supplies);
  EXPECT_TRUE(state.on_battery);
  EXPECT_EQ(state.battery_percent, 12);

  // An attribute that is a link, or a pipe nobody writes to, is not read (and does not hang).
  write_supply(devices, {"elsewhere", {{"capacity", "3\n"}}});
  std::filesystem::remove(devices + "/BAT0/capacity");
  std::filesystem::create_symlink(devices + "/elsewhere/capacity", devices + "/BAT0/capacity");
  std::filesystem::remove(devices + "/BAT0/status");
  // Opening a FIFO for reading blocks while it has no writer, so reaching the expectations below
  // at all shows the reader avoids that blocking open.
  ASSERT_EQ(::mkfifo((devices + "/BAT0/status").c_str(), 0600), 0);
  state = platform::read_power_state(supplies);
  EXPECT_FALSE(state.on_battery);
  EXPECT_EQ(state.battery_percent, std::nullopt);
}

// A missing folder and a path that is a device file rather than a folder both read as mains power
// with no percent, the same as an empty supply list.
TEST(ReadPowerState, AMissingOrUnreadableFolderIsMainsPower) {
  testing::ScratchFolder root;
  for (const std::string& folder : {root.path() + "/absent", std::string("/dev/null")}) {
    SCOPED_TRACE(folder);
    const auto state = platform::read_power_state(folder);
    EXPECT_FALSE(state.on_battery);
    EXPECT_EQ(state.battery_percent, std::nullopt);
  }
}

}  // namespace
}  // namespace orvane
