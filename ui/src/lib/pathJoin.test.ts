import { describe, expect, it } from "vitest";
import { joinPath } from "./pathJoin";

describe("joinPath", () => {
  it.each([
    ["/home/anna/games", ["main"], "/home/anna/games/main"],
    ["/", ["main"], "/main"],
    ["/home/anna/games/", ["main"], "/home/anna/games/main"],
    ["/games/main", ["client", "logs"], "/games/main/client/logs"],
    ["C:\\Games", ["main"], "C:\\Games\\main"],
    ["C:\\", ["main"], "C:\\main"],
    ["D:\\Games\\main", ["client", "logs"], "D:\\Games\\main\\client\\logs"],
    ["C:/Games", ["main"], "C:/Games\\main"],
    ["\\\\server\\share", ["main"], "\\\\server\\share\\main"],
    ["games/quill", ["main"], "games/quill/main"],
    ["games", ["main"], "games\\main"],
  ])("%j joined with %j is %j", (base, parts, joined) => {
    expect(joinPath(base, ...parts)).toBe(joined);
  });
});
