// The drawn marks of the page: the score ring and the four domain icons, as inline SVG shapes
// coloured by the stylesheet (currentColor and classes, no style attributes).

import { givenName } from "./platform.js";
import { chosenGreetingName } from "./settings_view.js";
import { escapeHtml } from "./shared.js";

const RING_RADIUS = 52;
const RING_LENGTH = 2 * Math.PI * RING_RADIUS;

// The score ring for a score of 0–100, labelled "Orvane score {score}".
export function scoreRingHtml(score, extraClass = "") {
  const value = Math.max(0, Math.min(100, Math.round(Number(score) || 0)));
  const filled = ((RING_LENGTH * value) / 100).toFixed(2);
  const label = `Orvane score ${value}`;
  return `<div class="score-ring ${escapeHtml(extraClass)}" role="img" aria-label="${escapeHtml(label)}">
    <svg class="score-ring-art" viewBox="0 0 120 120" aria-hidden="true" focusable="false">
      <circle class="score-ring-track" cx="60" cy="60" r="${RING_RADIUS}"></circle>
      <circle class="score-ring-value" cx="60" cy="60" r="${RING_RADIUS}"
        stroke-dasharray="${filled} ${RING_LENGTH.toFixed(2)}" transform="rotate(-90 60 60)"></circle>
    </svg>
    <span class="score-ring-number" aria-hidden="true">${value}</span>
  </div>`;
}

const ICON_SHAPES = {
  apps: `<rect x="3.5" y="3.5" width="7" height="7" rx="2"></rect>
    <rect x="13.5" y="3.5" width="7" height="7" rx="2"></rect>
    <rect x="3.5" y="13.5" width="7" height="7" rx="2"></rect>
    <rect x="13.5" y="13.5" width="7" height="7" rx="2"></rect>`,
  memory: `<rect x="2.5" y="7" width="19" height="9" rx="1.5"></rect>
    <path d="M6 16v3M10 16v3M14 16v3M18 16v3"></path>
    <rect x="5.5" y="9.5" width="3" height="4" rx="0.5"></rect>
    <rect x="10.5" y="9.5" width="3" height="4" rx="0.5"></rect>
    <rect x="15.5" y="9.5" width="3" height="4" rx="0.5"></rect>`,
  processor: `<rect x="6" y="6" width="12" height="12" rx="2"></rect>
    <rect x="9.5" y="9.5" width="5" height="5" rx="1"></rect>
    <path d="M9.5 2.5v3.5M14.5 2.5v3.5M9.5 18v3.5M14.5 18v3.5M2.5 9.5h3.5M2.5 14.5h3.5M18 9.5h3.5M18 14.5h3.5"></path>`,
  browser: `<circle cx="12" cy="12" r="9"></circle>
    <ellipse cx="12" cy="12" rx="4" ry="9"></ellipse>
    <path d="M3 12h18M4.6 7.5h14.8M4.6 16.5h14.8"></path>`,
};

// One of "apps", "memory", "processor", "browser"; decorative.
export function iconHtml(kind) {
  const shapes = ICON_SHAPES[kind] ?? ICON_SHAPES.apps;
  return `<svg class="domain-icon icon-${escapeHtml(kind)}" viewBox="0 0 24 24" aria-hidden="true" focusable="false">${shapes}</svg>`;
}

// The four domains in the order both views show them.
export const DOMAINS = [
  { title: "Applications", icon: "apps", key: "applicationHealth", fallback: "Everything looks clear." },
  { title: "Memory", icon: "memory", key: "memoryHealth", fallback: "Pressure is low." },
  { title: "Processor", icon: "processor", key: "processorHealth", fallback: "Processor has room." },
  { title: "Browser", icon: "browser", key: "browserHealth", fallback: "Everything looks clear." },
];

// The local-hour greeting: before 12 morning, before 18 afternoon, else evening.
export function greeting(now = new Date()) {
  const hour = now.getHours();
  if (hour < 12) return "Good morning";
  if (hour < 18) return "Good afternoon";
  return "Good evening";
}

// The greeting as a sentence, naming the person by the name chosen in the settings, else the one
// the shell told: "Good evening, Ada." or "Good evening."
export function greetingSentence(now = new Date()) {
  const name = chosenGreetingName() || givenName;
  return name ? `${greeting(now)}, ${name}.` : `${greeting(now)}.`;
}
