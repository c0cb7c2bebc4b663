/*
 * Maps the report's enums to the fixed words used in output. Each switch names every enumerator;
 * the return after a switch only runs for a value outside the named ones, such as an integer cast
 * to the enum, and then gives the last or most severe word. status_label gives capitalised display
 * words, and needs_care picks out the two statuses that call for action.
 */
#include "models/today_orvane.h"

namespace orvane {

const char* to_string(HealthState state) {
  switch (state) {
    case HealthState::healthy:
      return "healthy";
    case HealthState::attention:
      return "attention";
    case HealthState::critical:
      return "critical";
  }
  // Reached only for a value that is not one of the three named states.
  return "critical";
}

const char* to_string(FocusState state) {
  switch (state) {
    case FocusState::green:
      return "green";
    case FocusState::yellow:
      return "yellow";
    case FocusState::orange:
      return "orange";
    case FocusState::red:
      return "red";
  }
  // An unnamed value reads as the most severe focus state.
  return "red";
}

const char* to_string(FocusDomain domain) {
  switch (domain) {
    case FocusDomain::applications:
      return "applications";
    case FocusDomain::memory:
      return "memory";
    case FocusDomain::processor:
      return "processor";
    case FocusDomain::browser:
      return "browser";
    case FocusDomain::storage:
      return "storage";
    case FocusDomain::disk:
      return "disk";
    case FocusDomain::desktop:
      return "desktop";
    case FocusDomain::system:
      return "system";
  }
  // An unnamed domain is reported as "system".
  return "system";
}

const char* to_string(SafetyLevel level) {
  switch (level) {
    case SafetyLevel::safe:
      return "safe";
    case SafetyLevel::caution:
      return "caution";
    case SafetyLevel::restricted:
      return "restricted";
    case SafetyLevel::blocked:
      return "blocked";
  }
  // An unnamed safety level is treated as "blocked".
  return "blocked";
}

const char* to_string(SessionPreservationRisk risk) {
  switch (risk) {
    case SessionPreservationRisk::none:
      return "none";
    case SessionPreservationRisk::low:
      return "low";
    case SessionPreservationRisk::medium:
      return "medium";
    case SessionPreservationRisk::high:
      return "high";
    case SessionPreservationRisk::unknown:
      return "unknown";
  }
  // An unnamed risk is reported as "unknown", the same word as the named unknown risk.
  return "unknown";
}

const char* to_string(StalenessStatus status) {
  switch (status) {
    case StalenessStatus::fresh:
      return "fresh";
    case StalenessStatus::stale:
      return "stale";
    case StalenessStatus::unknown:
      return "unknown";
  }
  return "unknown";
}

const char* status_label(DomainStatus status) {
  switch (status) {
    case DomainStatus::ok:
      return "OK";
    case DomainStatus::later:
      return "Later";
    case DomainStatus::care:
      return "Care";
    case DomainStatus::healthy:
      return "Healthy";
  }
  // Unlike the other mappings, an unnamed status falls back to the mildest word, "OK".
  return "OK";
}

bool needs_care(DomainStatus status) {
  // True only for later and care; ok and healthy both need nothing.
  return status == DomainStatus::later || status == DomainStatus::care;
}

}  // namespace orvane
