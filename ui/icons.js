// Small line icons drawn in the text colour (currentColor), always beside or instead of a text
// that names the control, so they are hidden from assistive technology.

const SVG_OPEN =
  '<svg class="icon" viewBox="0 0 16 16" width="16" height="16" aria-hidden="true" focusable="false"' +
  ' fill="none" stroke="currentColor" stroke-width="1.5" stroke-linecap="round" stroke-linejoin="round">';

// A bin: marks the controls that remove files for good or move them away.
export const REMOVE_ICON = `${SVG_OPEN}<path d="M2.5 4h11M6 4V2.5h4V4M4 4l.7 9.5h6.6L12 4M6.7 6.5v4.5M9.3 6.5v4.5"/></svg>`;

// An open folder with an arrow: shows a file where it lies, in the file manager.
export const REVEAL_ICON = `${SVG_OPEN}<path d="M1.5 12.5v-9h4l1.5 1.5h6v2.5M1.5 12.5l2-5.5h11l-2 5.5z"/></svg>`;
