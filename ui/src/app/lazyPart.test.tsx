import { act, render, screen } from "@testing-library/react";
import { Suspense } from "react";
import { describe, expect, it } from "vitest";
import { lazyPart } from "./lazyPart";

function Greeting({ name }: { name: string }) {
  return <p>Привет, {name}</p>;
}

/** A part whose script arrives when the test says so. */
function heldPart() {
  let arrive: () => void = () => undefined;
  let loads = 0;
  const part = lazyPart<{ name: string }>(() => {
    loads += 1;
    return new Promise((resolve) => (arrive = () => resolve(Greeting)));
  });
  return { part, arrive: () => act(async () => arrive()), loads: () => loads };
}

describe("lazyPart", () => {
  it("fetches a part on first need, shows the fallback meanwhile, then the part", async () => {
    const { part, arrive, loads } = heldPart();
    render(
      <Suspense fallback={<p>ждём</p>}>
        <part.Component name="Аня" />
      </Suspense>,
    );
    expect(screen.getByText("ждём")).toBeInTheDocument();
    await arrive();
    // The boundary draws the part once the script's promise has settled, some turns later.
    expect(await screen.findByText("Привет, Аня")).toBeInTheDocument();
    expect(loads()).toBe(1);
  });

  it("renders a preloaded part in the same render, fetched once however often it is asked for", async () => {
    const { part, arrive, loads } = heldPart();
    const first = part.preload();
    const second = part.preload();
    await arrive();
    await first;
    await second;
    render(
      <Suspense fallback={<p>ждём</p>}>
        <part.Component name="Аня" />
      </Suspense>,
    );
    // No fallback in between: the part is there without waiting a turn.
    expect(screen.getByText("Привет, Аня")).toBeInTheDocument();
    expect(screen.queryByText("ждём")).toBeNull();
    expect(loads()).toBe(1);
  });

  it("tries again after a failed fetch", async () => {
    let attempts = 0;
    const part = lazyPart<{ name: string }>(() => {
      attempts += 1;
      return attempts === 1 ? Promise.reject(new Error("нет связи")) : Promise.resolve(Greeting);
    });
    await expect(part.preload()).rejects.toThrow("нет связи");
    await part.preload();
    expect(attempts).toBe(2);
  });
});
