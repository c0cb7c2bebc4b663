// A count and the noun that agrees with it: "1 file", "0 files", "2 files". `shown` is the count
// as written (a formatted number), when it differs from the number itself.
export function countText(count, one, many, shown = count) {
  return `${shown} ${Number(count) === 1 ? one : many}`;
}
