// The one way the page writes a time or a date: in the local time zone and the locale's own order,
// through formatters built once (building one per call dominated long lists).

const TIME = new Intl.DateTimeFormat(undefined, { hour: "numeric", minute: "2-digit" });
const TIME_SECONDS = new Intl.DateTimeFormat(undefined, { hour: "numeric", minute: "2-digit", second: "2-digit" });
const DATE = new Intl.DateTimeFormat(undefined, { year: "numeric", month: "short", day: "numeric" });
const DAY = new Intl.DateTimeFormat(undefined, { month: "short", day: "numeric" });
const DAY_TIME = new Intl.DateTimeFormat(undefined, {
  weekday: "short",
  month: "short",
  day: "numeric",
  hour: "numeric",
  minute: "2-digit",
});

function at(seconds) {
  return new Date((Number(seconds) || 0) * 1000);
}

// "2:05 PM" or "14:05".
export function timeText(seconds) {
  return TIME.format(at(seconds));
}

// "2:05:09 PM" or "14:05:09": measurements a few seconds apart.
export function preciseTimeText(seconds) {
  return TIME_SECONDS.format(at(seconds));
}

// "Jul 20, 2026" or "20 Jul 2026".
export function dateText(seconds) {
  return DATE.format(at(seconds));
}

// "Jul 20" or "20 Jul": a day within the last month.
export function dayText(seconds) {
  return DAY.format(at(seconds));
}

// "Mon, Jul 20, 2:05 PM": a moment within the last month.
export function dayTimeText(seconds) {
  return DAY_TIME.format(at(seconds));
}
