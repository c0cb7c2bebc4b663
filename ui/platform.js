// What the shell tells the page about the desktop it runs on: the person's given name, the
// words that name the computer, its system, its file manager and its settings, and a notice
// about this start (how the last one ended). Read once at load; without it (or for any word it
// lacks) the page speaks of a Mac, names nobody and has nothing to say about the start.

const MAC_WORDS = Object.freeze({
  computer: "Mac",
  system: "macOS",
  fileManager: "Finder",
  settings: "System Settings",
});

// Bounded like every outside text: a word or name longer than this is not used.
const MAX_TEXT = 80;

function usableText(value) {
  return typeof value === "string" && value.trim() !== "" && value.length <= MAX_TEXT ? value : null;
}

// A notice is one sentence; anything longer is not shown.
const MAX_NOTICE = 200;

function readPlatform() {
  let given = null;
  let notice = null;
  const words = { ...MAC_WORDS };
  try {
    const platform = window.orvanePlatform;
    if (platform && typeof platform === "object") {
      given = usableText(platform.givenName);
      const start = platform.startNotice;
      if (typeof start === "string" && start.trim() !== "" && start.length <= MAX_NOTICE) notice = start;
      const told = platform.words;
      if (told && typeof told === "object") {
        for (const key of Object.keys(MAC_WORDS)) words[key] = usableText(told[key]) ?? MAC_WORDS[key];
      }
    }
  } catch {
    // A getter that throws is the same as no information.
  }
  return { givenName: given ? given.trim() : "", words: Object.freeze(words), startNotice: notice ?? "" };
}

const platform = readPlatform();

// { computer, system, fileManager, settings }
export const words = platform.words;

// The person's first name, or "" when the shell does not know it.
export const givenName = platform.givenName;

// What the user should hear once about this start ("Orvane ended unexpectedly last time."), or "".
export const startNotice = platform.startNotice;
