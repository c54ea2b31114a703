import { act, render } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { installFakeBridge } from "../../../test/fakeBridge";
import { CONSOLE_CUT_TEXT, CONSOLE_LINE_LIMIT, createConsoleLines } from "./consoleLines";
import { GameConsole } from "./GameConsole";

const shownLines = () => [...document.querySelectorAll("[data-console-line]")].map((line) => line.textContent);
const nextFrame = () => act(() => vi.advanceTimersByTimeAsync(20));

beforeEach(() => {
  vi.useFakeTimers();
  installFakeBridge();
});

afterEach(() => {
  vi.useRealTimers();
});

describe("console lines", () => {
  it("keeps the last lines up to the limit, with the console open or not", () => {
    const lines = createConsoleLines(3);
    for (const line of ["a", "b", "c", "d", "e"]) lines.add(line);
    expect(lines.all()).toEqual(["c", "d", "e"]);
    lines.clear();
    expect(lines.all()).toEqual([]);
  });

  it("keeps the last 10,000 lines of a long game", () => {
    const lines = createConsoleLines();
    for (let n = 1; n <= CONSOLE_LINE_LIMIT + 2_500; n += 1) lines.add(`line ${n}`);
    expect(lines.all()).toHaveLength(CONSOLE_LINE_LIMIT);
    expect(lines.all()[0]).toBe("line 2501");
    expect(lines.all().at(-1)).toBe(`line ${CONSOLE_LINE_LIMIT + 2_500}`);
  });

  it("keeps every line of the run for the copy, however many the view lets go", () => {
    const lines = createConsoleLines();
    for (let n = 1; n <= CONSOLE_LINE_LIMIT + 2_500; n += 1) lines.add(`line ${n}`);
    const copied = lines.text().split("\n");
    expect(copied).toHaveLength(CONSOLE_LINE_LIMIT + 2_500);
    expect(copied[0]).toBe("line 1");
    expect(copied.at(-1)).toBe(`line ${CONSOLE_LINE_LIMIT + 2_500}`);
    lines.clear();
    expect(lines.text()).toBe("");
  });

  it("holds the copy within its limit and ends it with a line saying so; the view goes on", () => {
    // Each line costs its length and a line break: "aaaa" and "bbbb" fit in 12, "cccc" does not.
    const lines = createConsoleLines(3, 12);
    for (const line of ["aaaa", "bbbb", "cccc", "dd"]) lines.add(line);
    expect(lines.text()).toBe(`aaaa\nbbbb\n${CONSOLE_CUT_TEXT}`);
    expect(lines.all()).toEqual(["bbbb", "cccc", "dd"]);
  });
});

describe("GameConsole", () => {
  it("shows the lines collected while it was closed, then appends the new ones without drawing the old ones again", async () => {
    const lines = createConsoleLines();
    lines.add("collected while closed");
    const { rerender } = render(<GameConsole open={false} lines={lines} onCopy={() => undefined} onClose={() => undefined} />);
    rerender(<GameConsole open lines={lines} onCopy={() => undefined} onClose={() => undefined} />);
    await nextFrame();
    expect(shownLines()).toEqual(["collected while closed"]);
    const first = document.querySelector("[data-console-line]");

    act(() => {
      lines.add("[main] Loading world");
      lines.add("");
    });
    await nextFrame();
    expect(shownLines()).toEqual(["collected while closed", "[main] Loading world", ""]);
    // The element of the first line is the same one: appended to, not drawn again.
    expect(document.querySelector("[data-console-line]")).toBe(first);

    act(() => lines.clear());
    act(() => lines.add("after the clear"));
    await nextFrame();
    expect(shownLines()).toEqual(["after the clear"]);
  });

  it("shows at most the kept lines however many arrive in one frame", async () => {
    const lines = createConsoleLines();
    render(<GameConsole open lines={lines} onCopy={() => undefined} onClose={() => undefined} />);
    await nextFrame();
    act(() => {
      for (let n = 1; n <= CONSOLE_LINE_LIMIT + 1_500; n += 1) lines.add(`line ${n}`);
    });
    await nextFrame();
    const shown = shownLines();
    expect(shown).toHaveLength(CONSOLE_LINE_LIMIT);
    expect(shown[0]).toBe("line 1501");
    act(() => lines.add("one more"));
    await nextFrame();
    expect(shownLines()).toHaveLength(CONSOLE_LINE_LIMIT);
    expect(shownLines().at(-1)).toBe("one more");
  });
});
