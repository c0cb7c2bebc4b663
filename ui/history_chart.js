// The score's story in the Today view: a chart of the last 24 hours, 7 days or 30 days with a
// value axis, the attention and critical bands, local-time ticks and the line coloured by state;
// each point read on hover or with the arrow keys, and a table of the same points for screen
// readers. The day is drawn from the stored rows (they also give each domain card its trend);
// the longer ranges from spans the native side groups, with each span's lowest and mean score.

import { MAX_HISTORY_HOURS } from "./native_limits.js";
import { escapeHtml, failureText, invoke } from "./shared.js";
import { dayText, dayTimeText, timeText } from "./time_format.js";

const HOUR_SECONDS = 60 * 60;
// A row this far from an hour ago still stands for "an hour ago".
const HOUR_AGO_SLACK_SECONDS = 20 * 60;
const CHART_WIDTH = 600;
const CHART_HEIGHT = 120;
// The score bands of the health state: 58 and above healthy, 40 to 57 attention, below critical.
const HEALTHY_FROM = 58;
const ATTENTION_FROM = 40;
const VALUE_TICKS = [0, ATTENTION_FROM, HEALTHY_FROM, 100];

// Each range: how far back, how the native side groups it (none: every row), when two points are
// too far apart to join (the app was not running in between), and how a tick is written.
export const HISTORY_RANGES = {
  day: { label: "24 hours", hours: 24, bucketMinutes: 0, gapSeconds: 30 * 60, tickHours: 6, tick: timeText },
  week: { label: "7 days", hours: 168, bucketMinutes: 30, gapSeconds: 2 * HOUR_SECONDS, tickHours: 24, tick: dayText },
  month: { label: "30 days", hours: MAX_HISTORY_HOURS, bucketMinutes: 90, gapSeconds: 6 * HOUR_SECONDS, tickHours: 24 * 7, tick: dayText },
};

const ROW_KEYS = {
  applicationHealth: "applications",
  memoryHealth: "memory",
  processorHealth: "processor",
  browserHealth: "browser",
};

// The rows of the last day and the spans of the chosen longer range as the native side answered
// them, or why there are none; the chosen range and the point being read live here too, so that a
// render draws them again.
export const historyState = {
  rows: [],
  spans: [],
  spansRange: "",
  range: "day",
  cursor: null,
  paused: "",
  loaded: false,
  loading: false,
};

// Asks for the last 24 hours, then for the spans of a longer chosen range; `onDone` runs after
// each change of the state.
export async function loadHistory(onDone = () => {}) {
  if (historyState.loading) return;
  historyState.loading = true;
  try {
    const rows = await invoke("get_history", { hours: 24 });
    historyState.rows = Array.isArray(rows) ? rows.filter(isRow) : [];
    historyState.paused = "";
  } catch (failure) {
    historyState.rows = [];
    historyState.spans = [];
    historyState.paused = failureText(failure);
  } finally {
    historyState.loading = false;
    historyState.loaded = true;
  }
  onDone();
  if (!historyState.paused) await loadSpans(onDone);
}

let spansLoading = false;

// The spans of the chosen range, when it is a longer one.
async function loadSpans(onDone) {
  const range = historyState.range;
  const spec = HISTORY_RANGES[range];
  if (spec.bucketMinutes === 0 || spansLoading) return;
  spansLoading = true;
  try {
    const spans = await invoke("get_history", { hours: spec.hours, bucketMinutes: spec.bucketMinutes });
    historyState.spans = Array.isArray(spans) ? spans.filter(isSpan) : [];
    historyState.spansRange = range;
    historyState.paused = "";
  } catch (failure) {
    historyState.spans = [];
    historyState.paused = failureText(failure);
  } finally {
    spansLoading = false;
  }
  onDone();
  // Another range chosen while this one loaded.
  if (!historyState.paused && historyState.range !== range) await loadSpans(onDone);
}

// Chooses the range to draw; loads its spans.
export function chooseHistoryRange(range, onDone) {
  if (!Object.hasOwn(HISTORY_RANGES, range) || range === historyState.range) return;
  historyState.range = range;
  historyState.cursor = null;
  onDone();
  void loadSpans(onDone);
}

export function clearHistoryRows() {
  historyState.rows = [];
  historyState.spans = [];
  historyState.cursor = null;
  historyState.paused = "";
}

function isRow(row) {
  return (
    row !== null &&
    typeof row === "object" &&
    Number.isFinite(row.at) &&
    Number.isFinite(row.systemScore)
  );
}

function isSpan(span) {
  return (
    span !== null &&
    typeof span === "object" &&
    Number.isFinite(span.at) &&
    Number.isFinite(span.lowest) &&
    Number.isFinite(span.mean)
  );
}

function reportSeconds(report) {
  const match = /^Unix (\d+)$/.exec(String(report?.collectedAt ?? ""));
  return match ? Number(match[1]) : Math.floor(Date.now() / 1000);
}

function clampScore(score) {
  return Math.max(0, Math.min(100, Math.round(Number(score) || 0)));
}

function stateOf(score) {
  return score >= HEALTHY_FROM ? "healthy" : score >= ATTENTION_FROM ? "attention" : "critical";
}

const STATE_WORDS = { healthy: "Healthy", attention: "Needs attention", critical: "Critical" };

// "Lowest 41 at 2:20 PM, now 82": the lowest stored score of the day (the earliest when it
// repeats) and the score of the report on screen.
export function historySummary(rows, report) {
  const now = clampScore(report?.systemScore);
  if (!rows.length) return `No earlier scores yet, now ${now}.`;
  const points = withCurrent(rows, report);
  let lowest = points[0];
  for (const row of points) if (row.systemScore < lowest.systemScore) lowest = row;
  return `Lowest ${clampScore(lowest.systemScore)} at ${timeText(lowest.at)}, now ${now}`;
}

// "Lowest 12 on Sat, Nov 28, 7:45 PM, now 57": the lowest of the spans (the earliest when it
// repeats) and the score of the report on screen.
function rangeSummary(points, report) {
  const now = clampScore(report?.systemScore);
  const earlier = points.filter((point) => !point.current);
  if (!earlier.length) return `No earlier scores yet, now ${now}.`;
  let lowest = earlier[0];
  for (const point of earlier) if (point.lowest < lowest.lowest) lowest = point;
  return `Lowest ${lowest.lowest} on ${dayTimeText(lowest.at)}, now ${now}`;
}

// The rows with the report on screen as the last point, unless the rows hold it already.
function withCurrent(rows, report) {
  const end = reportSeconds(report);
  const last = rows[rows.length - 1];
  if (last && last.at >= end) return rows;
  return [...rows, { at: end, systemScore: clampScore(report?.systemScore) }];
}

// The points of the chosen range, oldest first: { at, value, lowest, samples }, with the report
// on screen last. A span stands at its middle.
function chartPoints(report, range) {
  const spec = HISTORY_RANGES[range];
  const end = reportSeconds(report);
  const start = end - spec.hours * HOUR_SECONDS;
  let points;
  if (spec.bucketMinutes === 0) {
    points = historyState.rows
      .filter((row) => row.at > start && row.at <= end)
      .map((row) => ({ at: row.at, value: clampScore(row.systemScore), lowest: clampScore(row.systemScore), samples: 1 }));
  } else {
    const half = (spec.bucketMinutes * 60) / 2;
    points = (historyState.spansRange === range ? historyState.spans : [])
      .map((span) => ({
        at: Math.min(end, Math.max(start, span.at + half)),
        value: Math.round(Number(span.mean) * 10) / 10,
        lowest: clampScore(span.lowest),
        samples: Number(span.samples) || 0,
      }))
      .filter((point) => point.at > start && point.at <= end);
  }
  const last = points[points.length - 1];
  if (!last || last.at < end) {
    const now = clampScore(report?.systemScore);
    points.push({ at: end, value: now, lowest: now, samples: 1, current: true });
  }
  return { points, start, end };
}

function pointText(point, range) {
  const when = range === "day" ? timeText(point.at) : dayTimeText(point.at);
  const value = range === "day" ? `${clampScore(point.value)}` : `${Math.round(point.value)}`;
  const lowest = range !== "day" && point.lowest < Math.round(point.value) ? `, lowest ${point.lowest}` : "";
  return `${when}: score ${value}${lowest}, ${STATE_WORDS[stateOf(point.value)].toLowerCase()}${point.current ? " (now)" : ""}`;
}

function chartSvg(points, start, end, range) {
  const span = Math.max(1, end - start);
  const x = (at) => (((Math.max(start, Math.min(end, at)) - start) / span) * CHART_WIDTH).toFixed(1);
  const y = (score) => (((100 - Math.max(0, Math.min(100, Number(score) || 0))) / 100) * CHART_HEIGHT).toFixed(1);
  const gap = HISTORY_RANGES[range].gapSeconds;
  const runs = [];
  let run = [];
  let previous = null;
  for (const point of points) {
    if (previous !== null && point.at - previous > gap) {
      runs.push(run);
      run = [];
    }
    run.push(point);
    previous = point.at;
  }
  if (run.length) runs.push(run);
  const lines = runs
    .filter((points) => points.length > 1)
    .map((points) => `<polyline class="history-line" points="${points.map((p) => `${x(p.at)},${y(p.value)}`).join(" ")}"></polyline>`)
    .join("");
  // The lowest of each span, under the mean, where it fell lower.
  const lows =
    range === "day"
      ? ""
      : runs
          .filter((points) => points.length > 1)
          .map(
            (points) =>
              `<polygon class="history-range" points="${[
                ...points.map((p) => `${x(p.at)},${y(p.value)}`),
                ...[...points].reverse().map((p) => `${x(p.at)},${y(p.lowest)}`),
              ].join(" ")}"></polygon>`,
          )
          .join("");
  const bands =
    `<rect class="history-band band-attention" x="0" width="${CHART_WIDTH}" y="${y(HEALTHY_FROM)}" height="${(y(ATTENTION_FROM) - y(HEALTHY_FROM)).toFixed(1)}"></rect>` +
    `<rect class="history-band band-critical" x="0" width="${CHART_WIDTH}" y="${y(ATTENTION_FROM)}" height="${(CHART_HEIGHT - y(ATTENTION_FROM)).toFixed(1)}"></rect>`;
  const grid = VALUE_TICKS.map(
    (score) => `<line class="history-grid" x1="0" x2="${CHART_WIDTH}" y1="${y(score)}" y2="${y(score)}"></line>`,
  ).join("");
  // The line takes its colour from its height: the same bands as the health state.
  const paint =
    `<defs><linearGradient id="history-state-paint" gradientUnits="userSpaceOnUse" x1="0" y1="0" x2="0" y2="${CHART_HEIGHT}">` +
    `<stop class="paint-healthy" offset="0"></stop><stop class="paint-healthy" offset="${(100 - HEALTHY_FROM + 0.5) / 100}"></stop>` +
    `<stop class="paint-attention" offset="${(100 - HEALTHY_FROM + 0.5) / 100}"></stop><stop class="paint-attention" offset="${(100 - ATTENTION_FROM + 0.5) / 100}"></stop>` +
    `<stop class="paint-critical" offset="${(100 - ATTENTION_FROM + 0.5) / 100}"></stop><stop class="paint-critical" offset="1"></stop>` +
    `</linearGradient></defs>`;
  // A point alone is drawn unstretched, in the box's own proportions.
  const alone = runs
    .filter((points) => points.length === 1)
    .map(
      ([point]) =>
        `<circle class="history-point state-${stateOf(point.value)}" cx="${percent((point.at - start) / span)}" cy="${percent((100 - point.value) / 100)}" r="3"></circle>`,
    )
    .join("");
  return (
    `<svg class="history-chart" viewBox="0 0 ${CHART_WIDTH} ${CHART_HEIGHT}" preserveAspectRatio="none" aria-hidden="true" focusable="false">${paint}${bands}${grid}${lows}${lines}</svg>` +
    (alone ? `<svg class="history-marker" aria-hidden="true" focusable="false">${alone}</svg>` : "")
  );
}

// Where the time ticks fall: whole local hours (or local midnights) a fixed step apart.
function timeTicks(start, end, range) {
  const spec = HISTORY_RANGES[range];
  const ticks = [];
  const first = new Date(start * 1000);
  if (spec.tickHours >= 24) {
    first.setHours(24, 0, 0, 0);
  } else {
    first.setMinutes(60, 0, 0);
    while (first.getHours() % spec.tickHours !== 0) first.setHours(first.getHours() + 1);
  }
  const step = spec.tickHours >= 24 ? spec.tickHours / 24 : 0;
  for (let tick = first; tick.getTime() / 1000 < end && ticks.length < 12; ) {
    ticks.push(tick.getTime() / 1000);
    tick = new Date(tick);
    if (step > 0) tick.setDate(tick.getDate() + step);
    else tick.setHours(tick.getHours() + spec.tickHours);
  }
  return ticks;
}

function percent(value) {
  return `${(Math.max(0, Math.min(1, value)) * 100).toFixed(2)}%`;
}

function plotHtml(points, start, end, range) {
  const spec = HISTORY_RANGES[range];
  const cursor = historyState.cursor === null ? null : Math.min(historyState.cursor, points.length - 1);
  // Axes and the marker are drawings of their own, placed in percentages of their box: the page's
  // policy allows no style attributes, and the chart itself is stretched to any width.
  const valueAxis = VALUE_TICKS.map(
    (score) => `<text x="100%" y="${percent((100 - score) / 100)}" text-anchor="end" dominant-baseline="middle">${score}</text>`,
  ).join("");
  const ticks = timeTicks(start, end, range)
    .map(
      (at) =>
        `<text x="${percent((at - start) / (end - start))}" y="11" text-anchor="middle">${escapeHtml(spec.tick(at))}</text>`,
    )
    .join("");
  let marker = "";
  let readout = `Point at a moment or use the arrow keys to read the score.`;
  if (cursor !== null && points[cursor]) {
    const point = points[cursor];
    const left = percent((point.at - start) / (end - start));
    marker =
      `<svg class="history-marker" aria-hidden="true" focusable="false">` +
      `<line class="history-cursor" x1="${left}" x2="${left}" y1="0" y2="100%"></line>` +
      `<circle class="history-cursor-dot state-${stateOf(point.value)}" cx="${left}" cy="${percent((100 - point.value) / 100)}" r="5"></circle></svg>`;
    readout = pointText(point, range);
  }
  return `<div class="history-figure">
      <svg class="history-value-axis" aria-hidden="true" focusable="false">${valueAxis}</svg>
      <div class="history-plot" tabindex="0" role="slider" aria-label="Score over the last ${escapeHtml(spec.label)}"
        aria-valuemin="0" aria-valuemax="${points.length - 1}" aria-valuenow="${cursor ?? points.length - 1}"
        aria-valuetext="${escapeHtml(pointText(points[cursor ?? points.length - 1], range))}"
        data-history-points="${points.length}" data-history-start="${start}" data-history-end="${end}">
        ${chartSvg(points, start, end, range)}${marker}
      </div>
      <svg class="history-time-axis" aria-hidden="true" focusable="false">${ticks}</svg>
    </div>
    <p class="history-readout" aria-hidden="true">${escapeHtml(readout)}</p>`;
}

function tableHtml(points, range) {
  const rows = points
    .map((point) => {
      const when = range === "day" ? timeText(point.at) : dayTimeText(point.at);
      const lowest = range === "day" ? "" : `<td>${point.lowest}</td>`;
      return `<tr><th scope="row">${escapeHtml(when)}${point.current ? " (now)" : ""}</th><td>${range === "day" ? clampScore(point.value) : Math.round(point.value)}</td>${lowest}<td>${STATE_WORDS[stateOf(point.value)]}</td></tr>`;
    })
    .join("");
  const head = range === "day" ? "<th scope=\"col\">Score</th>" : "<th scope=\"col\">Mean score</th><th scope=\"col\">Lowest</th>";
  return `<details class="history-table-details"><summary>Show the scores as a table</summary>
    <div class="history-table-scroll" tabindex="0" role="region" aria-label="Score table">
    <table class="history-table">
      <caption>Score over the last ${escapeHtml(HISTORY_RANGES[range].label)}</caption>
      <thead><tr><th scope="col">Time</th>${head}<th scope="col">State</th></tr></thead>
      <tbody>${rows}</tbody></table></div></details>`;
}

function rangeChoiceHtml() {
  const options = Object.entries(HISTORY_RANGES)
    .map(
      ([key, spec]) =>
        `<label class="history-range-option"><input type="radio" name="history-range" value="${key}"${historyState.range === key ? " checked" : ""}><span>${escapeHtml(spec.label)}</span></label>`,
    )
    .join("");
  return `<fieldset class="history-ranges"><legend class="visually-hidden">Range</legend>${options}</fieldset>`;
}

// The chart panel of the Today view, from the stored rows and the report on screen.
export function historyPanelHtml(report) {
  const range = historyState.range;
  let body;
  if (historyState.paused) {
    body = `<p class="history-paused" role="status">${escapeHtml(historyState.paused)}</p>`;
  } else if (!historyState.loaded || (HISTORY_RANGES[range].bucketMinutes > 0 && historyState.spansRange !== range)) {
    body = `<p class="history-summary">Loading the last ${escapeHtml(HISTORY_RANGES[range].label)}\u2026</p>`;
  } else {
    const { points, start, end } = chartPoints(report, range);
    let summary;
    if (range === "day") {
      summary = historySummary(historyState.rows.filter((row) => row.at > start && row.at <= end), report);
    } else {
      summary = rangeSummary(points, report);
    }
    body = `${plotHtml(points, start, end, range)}
      <p class="history-summary">${escapeHtml(summary)}</p>
      ${tableHtml(points, range)}`;
  }
  return `<section class="history-panel card-panel" aria-labelledby="history-heading">
    <div class="history-head"><h2 id="history-heading">Last ${escapeHtml(HISTORY_RANGES[range].label)}</h2>${rangeChoiceHtml()}</div>
    ${body}
  </section>`;
}

// Moves the point being read: by key on the focused chart, or to the point nearest the pointer.
function moveCursor(plot, index, onDone) {
  const count = Number(plot.dataset.historyPoints) || 0;
  if (count === 0) return;
  const next = Math.max(0, Math.min(count - 1, index));
  if (next === historyState.cursor) return;
  historyState.cursor = next;
  onDone();
}

export function historyKeyHandler(plot, event, onDone) {
  const count = Number(plot.dataset.historyPoints) || 0;
  const current = historyState.cursor ?? count - 1;
  const page = Math.max(1, Math.round(count / 12));
  const moves = { ArrowLeft: current - 1, ArrowRight: current + 1, Home: 0, End: count - 1, PageUp: current - page, PageDown: current + page };
  if (!Object.hasOwn(moves, event.key)) return false;
  event.preventDefault();
  moveCursor(plot, moves[event.key], onDone);
  return true;
}

// The chart's points are not in the document (the chart is one drawing), so the pointer's place is
// turned into the nearest point of the state by its time.
export function historyPointerHandler(plot, event, report, onDone) {
  const box = plot.getBoundingClientRect();
  if (box.width <= 0) return;
  const fraction = (event.clientX - box.left) / box.width;
  const { points, start, end } = chartPoints(report, historyState.range);
  const at = start + fraction * (end - start);
  let nearest = 0;
  for (let i = 1; i < points.length; i += 1) {
    if (Math.abs(points[i].at - at) < Math.abs(points[nearest].at - at)) nearest = i;
  }
  moveCursor(plot, nearest, onDone);
}

// "better", "worse", "same", or "" when no row stands for an hour ago.
export function domainTrend(domainKey, needsCareNow, report) {
  const key = ROW_KEYS[domainKey];
  if (!key || historyState.paused) return "";
  const target = reportSeconds(report) - HOUR_SECONDS;
  let nearest = null;
  for (const row of historyState.rows) {
    const distance = Math.abs(row.at - target);
    if (distance <= HOUR_AGO_SLACK_SECONDS && (!nearest || distance < Math.abs(nearest.at - target))) {
      nearest = row;
    }
  }
  if (!nearest || (nearest[key] !== "ok" && nearest[key] !== "care")) return "";
  const caredThen = nearest[key] === "care";
  if (caredThen === needsCareNow) return "same";
  return needsCareNow ? "worse" : "better";
}

const TREND_TEXT = {
  better: "Better than an hour ago",
  worse: "Worse than an hour ago",
  same: "Same as an hour ago",
};

// The trend line of one domain card; empty without a row from an hour ago.
export function domainTrendHtml(domainKey, needsCareNow, report) {
  const trend = domainTrend(domainKey, needsCareNow, report);
  if (!trend) return "";
  return `<p class="domain-trend trend-${trend}">${TREND_TEXT[trend]}</p>`;
}
