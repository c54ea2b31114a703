import { fireEvent, render, screen } from "@testing-library/react";
import { describe, expect, it, vi } from "vitest";
import { answer, installFakeBridge } from "../test/fakeBridge";
import { closeSafely, type CloseDeps } from "../app/launcherRuntime";
import { createPlayPages } from "../screens/launcher/main/playPages";
import { BusyOverlay } from "../widgets/BusyOverlay";
import { SCREEN_FAILED_TEXT } from "./ScreenBoundary";
import { WindowFrame } from "./WindowFrame";

const shellFacilities = ["shell:minimize", "shell:toggle_maximize", "shell:close", "shell:start_drag"];

function renderFrame() {
  const bridge = installFakeBridge(Object.fromEntries(shellFacilities.map((name) => [name, answer(null)])));
  render(
    <WindowFrame>
      <p>Экран</p>
    </WindowFrame>,
  );
  return bridge;
}

describe("WindowFrame title bar", () => {
  it("shows minimize, maximize and close, in that order", () => {
    renderFrame();
    const labels = screen.getAllByRole("button").map((button) => button.getAttribute("aria-label"));
    expect(labels).toEqual(["Свернуть", "Развернуть", "Закрыть"]);
  });

  it.each([
    ["Свернуть", "shell:minimize"],
    ["Развернуть", "shell:toggle_maximize"],
    ["Закрыть", "shell:close"],
  ])("a press on %s calls %s and does not drag the window", (label, facility) => {
    const bridge = renderFrame();
    const button = screen.getByRole("button", { name: label });
    fireEvent.mouseDown(button, { button: 0 });
    fireEvent.mouseUp(button, { button: 0 });
    fireEvent.click(button);
    expect(bridge.commandNames()).toEqual([facility]);
  });

  it("starts a window drag on a primary-button press on the bar", () => {
    const bridge = renderFrame();
    fireEvent.mouseDown(screen.getByRole("banner"), { button: 0 });
    expect(bridge.commandNames()).toEqual(["shell:start_drag"]);
  });

  it.each([
    ["middle", 1],
    ["secondary", 2],
  ])("ignores a %s-button press on the bar", (_name, button) => {
    const bridge = renderFrame();
    fireEvent.mouseDown(screen.getByRole("banner"), { button });
    expect(bridge.calls).toEqual([]);
  });

  it("does not drag from the screen below the bar", () => {
    const bridge = renderFrame();
    fireEvent.mouseDown(screen.getByText("Экран"), { button: 0 });
    expect(bridge.calls).toEqual([]);
  });
});

describe("the title bar above modal layers", () => {
  it("stays live while a busy layer makes the rest of the page inert", () => {
    const bridge = installFakeBridge(Object.fromEntries(shellFacilities.map((name) => [name, answer(null)])));
    render(
      <WindowFrame>
        <p>Экран</p>
        <BusyOverlay open />
      </WindowFrame>,
    );
    expect(screen.getByText("Экран").closest("[inert]")).not.toBeNull();
    const close = screen.getByRole("button", { name: "Закрыть" });
    expect(close.closest("[inert]")).toBeNull();
    fireEvent.click(screen.getByRole("button", { name: "Свернуть" }));
    fireEvent.mouseDown(screen.getByRole("banner"), { button: 0 });
    expect(bridge.commandNames()).toEqual(["shell:minimize", "shell:start_drag"]);
  });
});

describe("closeSafely", () => {
  function world(flowEnds: boolean) {
    const steps: string[] = [];
    const plays = createPlayPages({ loadSettings: async () => undefined });
    let sleepDone: () => void = () => undefined;
    const deps: CloseDeps = {
      pauseDownload: async (id) => {
        steps.push(`pause ${id}`);
      },
      closeWindow: async () => {
        steps.push("close");
      },
      sleep: () => new Promise<void>((resolve) => (sleepDone = resolve)),
    };
    plays.run("a", async (run) => {
      await new Promise<void>((resolve) => run.signal.addEventListener("abort", () => flowEnds && resolve()));
      steps.push(`flow a ended, stopped: ${run.signal.aborted}`);
    });
    return { steps, plays, deps, timeout: () => sleepDone() };
  }

  it("stops the flows, pauses their downloads and closes once they have ended", async () => {
    const { steps, plays, deps } = world(true);
    await closeSafely(plays, deps);
    expect(steps).toEqual(["pause a", "flow a ended, stopped: true", "close"]);
  });

  it("closes after the longest wait when a flow does not end", async () => {
    const { steps, plays, deps, timeout } = world(false);
    const closing = closeSafely(plays, deps);
    await new Promise((resolve) => setTimeout(resolve, 0));
    expect(steps).toEqual(["pause a"]);
    timeout();
    await closing;
    expect(steps).toEqual(["pause a", "close"]);
  });
});

describe("a screen that fails to draw", () => {
  function Broken(): never {
    throw new Error("no such record");
  }

  it("leaves the frame with a working close button and says so", () => {
    vi.spyOn(console, "error").mockImplementation(() => undefined);
    const bridge = installFakeBridge(Object.fromEntries(shellFacilities.map((name) => [name, answer(null)])));
    render(
      <WindowFrame screenKey="/launcher">
        <Broken />
      </WindowFrame>,
    );
    expect(screen.getByRole("alert")).toHaveTextContent(SCREEN_FAILED_TEXT);
    fireEvent.click(screen.getByRole("button", { name: "Закрыть" }));
    expect(bridge.commandNames()).toEqual(["shell:close"]);
  });

  it("draws the next screen again", () => {
    vi.spyOn(console, "error").mockImplementation(() => undefined);
    installFakeBridge();
    const { rerender } = render(
      <WindowFrame screenKey="/launcher">
        <Broken />
      </WindowFrame>,
    );
    rerender(
      <WindowFrame screenKey="/login">
        <p>Экран</p>
      </WindowFrame>,
    );
    expect(screen.getByText("Экран")).toBeInTheDocument();
    expect(screen.queryByRole("alert")).toBeNull();
  });
});
