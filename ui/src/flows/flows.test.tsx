import { render, screen } from "@testing-library/react";
import { StrictMode, useState } from "react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { advance } from "../test/renderRoute";
import { guardView, wait, whileBusy } from "./screenFlow";
import { useScreenFlow } from "./useScreenFlow";

beforeEach(() => {
  vi.useFakeTimers();
});

afterEach(() => {
  vi.useRealTimers();
});

describe("useScreenFlow", () => {
  // Counts entries, then shows a text after 1 s unless the screen was left.
  function Screen({ entries, shown }: { entries: string[]; shown: string[] }) {
    const [text, setText] = useState("");
    useScreenFlow("test", async (signal) => {
      entries.push("entry");
      const view = guardView({ show: (value: string) => setText(value), note: (value: string) => shown.push(value) }, signal);
      await wait(1000, signal);
      view.show("done");
      view.note("done");
    });
    return <p>{text}</p>;
  }

  it("runs the entry flow once per entry, even in StrictMode", async () => {
    const entries: string[] = [];
    render(
      <StrictMode>
        <Screen entries={entries} shown={[]} />
      </StrictMode>,
    );
    await advance(1000);
    expect(entries).toEqual(["entry"]);
    expect(screen.getByText("done")).toBeInTheDocument();
  });

  it("a flow whose screen was left shows nothing any more", async () => {
    const shown: string[] = [];
    const { unmount } = render(<Screen entries={[]} shown={shown} />);
    await advance(500);
    unmount();
    await advance(1000);
    expect(shown).toEqual([]);
  });
});

describe("whileBusy", () => {
  it.each([
    ["succeeds", () => Promise.resolve("ok")],
    ["fails", () => Promise.reject("Connection refused")],
  ])("clears the busy flag when the work %s", async (_case, work) => {
    const flags: boolean[] = [];
    await whileBusy((busy) => flags.push(busy), work).catch(() => undefined);
    expect(flags).toEqual([true, false]);
  });
});
