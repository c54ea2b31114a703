import { act, render } from "@testing-library/react";
import { StrictMode } from "react";
import { vi } from "vitest";
import { AppRoutes } from "../app/AppRoutes";
import { Router } from "../app/router";
import type { FakeBridge, FakeCommand } from "./fakeBridge";

/** Puts the page's history at `path` with the given navigation state, as a move there leaves it. */
export function placePage(path: string, state: unknown = null): void {
  window.history.replaceState(state, "", path);
}

/**
 * Renders the routes (in StrictMode, as the page does) at `path` with the
 * given navigation state. Call with fake timers on.
 */
export function renderRoute(path: string, state?: unknown) {
  placePage(path, state);
  const { container } = render(
    <StrictMode>
      <Router>
        <AppRoutes />
      </Router>
    </StrictMode>,
  );
  const shown = () => container.querySelector("[data-screen]");
  return {
    screenName: () => shown()?.getAttribute("data-screen"),
    bootstrap: () => shown()?.getAttribute("data-bootstrap"),
  };
}

/** Lets `ms` of fake time pass, running what becomes due (and pending promises). */
export const advance = (ms: number) => act(() => vi.advanceTimersByTimeAsync(ms));

/**
 * Runs what is due now until the page stops calling: no call in flight and
 * no new call over a round. Fake time does not move.
 */
export async function settle(bridge: FakeBridge): Promise<void> {
  let seen = -1;
  for (let round = 0; round < 100; round += 1) {
    await advance(0);
    if (bridge.pending === 0 && bridge.calls.length === seen) return;
    seen = bridge.calls.length;
  }
  throw new Error("the page kept calling the native side");
}

/** A command that answers only when the test says so. */
export function held() {
  let release: (value: unknown) => void = () => undefined;
  const command: FakeCommand = () => new Promise((resolve) => (release = resolve));
  return { command, release: (value: unknown) => act(() => release(value)) };
}
