// Folder paths the interface builds from a path the native side or the
// folder picker gave it. The page does not know the platform, so each path
// is joined with the separator it already uses.

export type Separator = "/" | "\\";

const driveLetter = /^[A-Za-z]:/;

/**
 * "/" for a path that starts with one (posix); a backslash for a drive-letter
 * or backslash path (Windows); otherwise the first separator the path holds,
 * and a backslash when it holds none.
 */
export function separatorOf(path: string): Separator {
  if (path.startsWith("/")) return "/";
  if (driveLetter.test(path) || path.startsWith("\\")) return "\\";
  const first = /[\\/]/.exec(path);
  return first?.[0] === "/" ? "/" : "\\";
}

const endsWithSeparator = (path: string) => path.endsWith("/") || path.endsWith("\\");

/** `base` followed by each part, with `base`'s separator; a root such as "C:\\" or "/" gets no second one. */
export function joinPath(base: string, ...parts: string[]): string {
  const separator = separatorOf(base);
  return parts.reduce((path, part) => (endsWithSeparator(path) ? path + part : path + separator + part), base);
}
