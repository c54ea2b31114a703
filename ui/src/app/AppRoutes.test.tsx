import { act, render, screen } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { answer, installFakeBridge } from "../test/fakeBridge";
import { profileOf, savedOf } from "../test/records";
import { advance, placePage, settle } from "../test/renderRoute";
import { AppRoutes } from "./AppRoutes";
import { Router } from "./router";

function renderAt(path: string, state?: unknown) {
  // The start screen asks the native side at once; these tests only look at the routes.
  installFakeBridge();
  placePage(path, state);
  const { container } = render(
    <Router>
      <AppRoutes />
    </Router>,
  );
  return container.querySelector("[data-screen]");
}

describe("routes", () => {
  it.each([
    ["/", "start"],
    ["/login", "login"],
    ["/change", "change"],
    ["/launcher", "launcher"],
    ["/no-such-page", "start"],
  ])("%s shows the %s screen inside the window frame", (path, name) => {
    expect(renderAt(path)).toHaveAttribute("data-screen", name);
    expect(screen.getByRole("button", { name: "Закрыть" })).toBeInTheDocument();
    // A path that names no screen is replaced by the start screen's.
    expect(window.location.pathname).toBe(name === "start" ? "/" : path);
  });

  it.each([
    [{ bootstrap: true }, "true"],
    [{ bootstrap: false }, "false"],
    [undefined, "false"],
    [{ bootstrap: "yes" }, "false"],
  ])("sign-in reached with state %j may sign in by itself: %s", (state, expected) => {
    expect(renderAt("/login", state)).toHaveAttribute("data-bootstrap", expected);
  });

  it("follows a move of the window's history made outside the page", () => {
    renderAt("/login");
    act(() => {
      window.history.replaceState(null, "", "/change");
      window.dispatchEvent(new PopStateEvent("popstate"));
    });
    expect(document.querySelector("[data-screen]")).toHaveAttribute("data-screen", "change");
  });
});

describe("history", () => {
  afterEach(() => {
    vi.useRealTimers();
  });

  it("keeps no route to go back to: neither the start sequence nor a resuming sign-in runs again", async () => {
    vi.useFakeTimers();
    const anna = profileOf("Anna");
    const bridge = installFakeBridge(
      {
        server_is_alive: answer(true),
        get_launcher_update: answer([]),
        try_refresh: answer(anna),
        get_outputs: answer([]),
      },
      { persistent: { accounts: [savedOf("Anna")], current_account: anna.uuid, auto_login: true } },
    );
    placePage("/");
    const entries = window.history.length;
    const { container } = render(
      <Router>
        <AppRoutes />
      </Router>,
    );
    const shown = () => container.querySelector("[data-screen]")?.getAttribute("data-screen");

    // Start sequence (three 2 s holds), then the automatic resume (1 s).
    await advance(6000);
    await advance(1000);
    await settle(bridge);
    expect(shown()).toBe("launcher");
    const callsAtLauncher = bridge.calls.length;

    expect(window.history.length).toBe(entries);
    expect(window.location.pathname).toBe("/launcher");

    // The mouse's back button or Alt+Left; the history event stands for the one a back move sends.
    window.history.back();
    await act(async () => {
      window.dispatchEvent(new PopStateEvent("popstate", { state: window.history.state as unknown }));
    });
    await advance(7000);
    expect(shown()).toBe("launcher");
    expect(bridge.calls.length).toBe(callsAtLauncher);
  });
});
