import { fireEvent, render, screen } from "@testing-library/react";
import { MemoryRouter, useNavigate } from "react-router";
import { afterEach, describe, expect, it, vi } from "vitest";
import { answer, installFakeBridge } from "../test/fakeBridge";
import { profileOf, savedOf } from "../test/records";
import { advance, settle } from "../test/renderRoute";
import { AppRoutes } from "./AppRoutes";

function renderAt(path: string, state?: unknown) {
  // The start screen asks the native side at once; these tests only look at the routes.
  installFakeBridge();
  const { container } = render(
    <MemoryRouter initialEntries={[{ pathname: path, state }]}>
      <AppRoutes />
    </MemoryRouter>,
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
  });

  it.each([
    [{ bootstrap: true }, "true"],
    [{ bootstrap: false }, "false"],
    [undefined, "false"],
    [{ bootstrap: "yes" }, "false"],
  ])("sign-in reached with state %j may sign in by itself: %s", (state, expected) => {
    expect(renderAt("/login", state)).toHaveAttribute("data-bootstrap", expected);
  });
});

describe("history", () => {
  // Stands for the mouse's back button or Alt+Left.
  function BackGesture() {
    const navigate = useNavigate();
    return (
      <button type="button" onClick={() => void navigate(-1)}>
        back
      </button>
    );
  }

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
    const { container } = render(
      <MemoryRouter initialEntries={["/"]}>
        <AppRoutes />
        <BackGesture />
      </MemoryRouter>,
    );
    const shown = () => container.querySelector("[data-screen]")?.getAttribute("data-screen");

    // Start sequence (three 2 s holds), then the automatic resume (1 s).
    await advance(6000);
    await advance(1000);
    await settle(bridge);
    expect(shown()).toBe("launcher");
    const callsAtLauncher = bridge.calls.length;

    fireEvent.click(screen.getByRole("button", { name: "back" }));
    await advance(7000);
    expect(shown()).toBe("launcher");
    expect(bridge.calls.length).toBe(callsAtLauncher);
  });
});
