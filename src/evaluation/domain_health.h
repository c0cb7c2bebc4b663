#pragma once

#include <algorithm>
#include <cstdint>
#include <string>

#include "models/system_snapshot.h"
#include "models/today_orvane.h"

namespace orvane {

// Every domain score sits on one ladder (30 … 96, higher is healthier); the system score is their
// weighted mix. The later stages of the evaluation read these rather than the snapshot's raw
// numbers.
struct DomainScores {
  uint8_t system = 0;
  uint8_t processor = 0;
  uint8_t memory = 0;
  uint8_t storage = 0;
  uint8_t disk = 0;
  uint8_t storage_and_disk = 0;
  uint8_t applications = 0;
  uint8_t browser = 0;
  uint8_t renderer = 0;
  uint8_t window_server = 0;

  // The browser as the evaluation weighs it: the worse of the browser and renderer scores.
  uint8_t browser_pressure() const { return std::min(browser, renderer); }
};

struct DomainRecords {
  DomainHealth memory;
  DomainHealth storage;
  DomainHealth processor;
  DomainHealth browser;
  DomainHealth applications;
};

// part ÷ whole in double precision; 0 when whole is 0.
double share_of(uint64_t part, uint64_t whole);

// The browser the report talks about: the one named by the renderer summary, otherwise the one
// using the most memory (the later on a tie); null when no browser runs.
const BrowserSnapshot* chosen_browser(const SystemSnapshot& snapshot);

// user + system percent, clamped to 0…100.
float processor_used_percent(const SystemSnapshot& snapshot);

uint8_t score_processor(const SystemSnapshot& snapshot);
uint8_t score_memory(const SystemSnapshot& snapshot);
uint8_t score_storage(const SystemSnapshot& snapshot);
uint8_t score_disk(const SystemSnapshot& snapshot);
uint8_t score_application(const ApplicationSnapshot& application, uint64_t memory_total_bytes);
uint8_t score_applications(const SystemSnapshot& snapshot);
uint8_t score_browser(const SystemSnapshot& snapshot);
uint8_t score_renderer(const SystemSnapshot& snapshot);
uint8_t score_window_server(const SystemSnapshot& snapshot);

// The weighted mix of the other nine scores, 0…100 (the `system` field of `scores` is not read).
uint8_t weighted_system_score(const DomainScores& scores);

// All domain scores of one snapshot, the system score included.
DomainScores score_domains(const SystemSnapshot& snapshot);

HealthState health_state_for_score(uint8_t system_score);

// Care below 40, Later below 58, otherwise OK.
DomainStatus status_for(uint8_t score);
// The status word of status_for(score): "Care", "Later" or "OK".
std::string status_word(uint8_t score);

// The name shown for an application: the window server appears as "Desktop responsiveness".
std::string display_name(const std::string& application_name);

DomainRecords domain_records(const SystemSnapshot& snapshot, const DomainScores& scores);

}  // namespace orvane
