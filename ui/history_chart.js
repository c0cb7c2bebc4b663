// The day's story in the Today view: the score over the last 24 hours as a small chart drawn from
// the stored rows, a one-line summary for everyone (screen readers included), and for each domain
// card whether it is better or worse than an hour ago.

import { escapeHtml, failureText, invoke } from "./shared.js";

const DAY_SECONDS = 24 * 60 * 60;
const HOUR_SECONDS = 60 * 60;
// A row this far from an hour ago still stands for "an hour ago".
const HOUR_AGO_SLACK_SECONDS = 20 * 60;
// Points further apart than this are not joined: the app was not running in between.
const GAP_SECONDS = 30 * 60;
const CHART_WIDTH = 600;
const CHART_HEIGHT = 120;

const ROW_KEYS = {
  applicationHealth: "applications",
  memoryHealth: "memory",
  processorHealth: "processor",
  browserHealth: "browser",
};

// The rows of the last day as the native side answered them, or why there are none.
export const historyState = { rows: [], paused: "", loaded: false, loading: false };

// Asks for the last 24 hours; `onDone` runs after the state changed.
export async function loadHistory(onDone = () => {}) {
  if (historyState.loading) return;
  historyState.loading = true;
  try {
    const rows = await invoke("get_history", { hours: 24 });
    historyState.rows = Array.isArray(rows) ? rows.filter(isRow) : [];
    historyState.paused = "";
  } catch (failure) {
    historyState.rows = [];
    historyState.paused = failureText(failure);
  } finally {
    historyState.loading = false;
    historyState.loaded = true;
  }
  onDone();
}

export function clearHistoryRows() {
  historyState.rows = [];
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

function reportSeconds(report) {
  const match = /^Unix (\d+)$/.exec(String(report?.collectedAt ?? ""));
  return match ? Number(match[1]) : Math.floor(Date.now() / 1000);
}

function clockText(seconds) {
  const time = new Date(seconds * 1000);
  return `${String(time.getHours()).padStart(2, "0")}:${String(time.getMinutes()).padStart(2, "0")}`;
}

function clampScore(score) {
  return Math.max(0, Math.min(100, Math.round(Number(score) || 0)));
}

// "Lowest 41 at 14:20, now 82": the lowest stored score of the day (the earliest when it repeats)
// and the score of the report on screen.
export function historySummary(rows, report) {
  const now = clampScore(report?.systemScore);
  if (!rows.length) return `No earlier scores yet, now ${now}.`;
  const points = withCurrent(rows, report);
  let lowest = points[0];
  for (const row of points) if (row.systemScore < lowest.systemScore) lowest = row;
  return `Lowest ${clampScore(lowest.systemScore)} at ${clockText(lowest.at)}, now ${now}`;
}

// The rows with the report on screen as the last point, unless the rows hold it already.
function withCurrent(rows, report) {
  const end = reportSeconds(report);
  const last = rows[rows.length - 1];
  if (last && last.at >= end) return rows;
  return [...rows, { at: end, systemScore: clampScore(report?.systemScore) }];
}

function chartSvg(rows, end) {
  const start = end - DAY_SECONDS;
  const x = (at) => (((Math.max(start, Math.min(end, at)) - start) / DAY_SECONDS) * CHART_WIDTH).toFixed(1);
  const y = (score) => (((100 - clampScore(score)) / 100) * CHART_HEIGHT).toFixed(1);
  const runs = [];
  let run = [];
  let previous = null;
  for (const row of rows) {
    if (previous !== null && row.at - previous > GAP_SECONDS) {
      runs.push(run);
      run = [];
    }
    run.push(`${x(row.at)},${y(row.systemScore)}`);
    previous = row.at;
  }
  if (run.length) runs.push(run);
  const lines = runs
    .map((points) =>
      points.length === 1
        ? `<circle class="history-point" cx="${points[0].split(",")[0]}" cy="${points[0].split(",")[1]}" r="3"></circle>`
        : `<polyline class="history-line" points="${points.join(" ")}"></polyline>`,
    )
    .join("");
  const grid = [25, 50, 75]
    .map((score) => `<line class="history-grid" x1="0" x2="${CHART_WIDTH}" y1="${y(score)}" y2="${y(score)}"></line>`)
    .join("");
  return `<svg class="history-chart" viewBox="0 0 ${CHART_WIDTH} ${CHART_HEIGHT}" preserveAspectRatio="none" aria-hidden="true" focusable="false">${grid}${lines}</svg>`;
}

// The chart panel of the Today view, from the stored rows and the report on screen.
export function historyPanelHtml(report) {
  let body;
  if (historyState.paused) {
    body = `<p class="history-paused" role="status">${escapeHtml(historyState.paused)}</p>`;
  } else if (!historyState.loaded) {
    body = `<p class="history-summary">Loading the last 24 hours\u2026</p>`;
  } else {
    const end = reportSeconds(report);
    const rows = historyState.rows.filter((row) => row.at > end - DAY_SECONDS && row.at <= end);
    body = `${chartSvg(withCurrent(rows, report), end)}
      <div class="history-axis" aria-hidden="true"><span>24 h ago</span><span>now</span></div>
      <p class="history-summary">${escapeHtml(historySummary(rows, report))}</p>`;
  }
  return `<section class="history-panel card-panel" aria-labelledby="history-heading">
    <h2 id="history-heading">Last 24 hours</h2>
    ${body}
  </section>`;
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
