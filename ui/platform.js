// What the shell tells the page about the desktop it runs on: the person's given name and the
// words that name the computer, its system, its file manager and its settings. Read once at load;
// without it (or for any word it lacks) the page speaks of a Mac and names nobody.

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

function readPlatform() {
  let given = null;
  const words = { ...MAC_WORDS };
  try {
    const platform = window.orvanePlatform;
    if (platform && typeof platform === "object") {
      given = usableText(platform.givenName);
      const told = platform.words;
      if (told && typeof told === "object") {
        for (const key of Object.keys(MAC_WORDS)) words[key] = usableText(told[key]) ?? MAC_WORDS[key];
      }
    }
  } catch {
    // A getter that throws is the same as no information.
  }
  return { givenName: given ? given.trim() : "", words: Object.freeze(words) };
}

const platform = readPlatform();

// { computer, system, fileManager, settings }
export const words = platform.words;

// The person's first name, or "" when the shell does not know it.
export const givenName = platform.givenName;
