import { fireEvent, render, screen } from "@testing-library/react";
import { describe, expect, it } from "vitest";
import { answer, installFakeBridge } from "../test/fakeBridge";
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
