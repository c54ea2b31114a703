import { act, render, screen } from "@testing-library/react";
import { StrictMode } from "react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { AppRoutes } from "../../app/AppRoutes";
import { Router } from "../../app/router";
import { answer, fail, installFakeBridge, type FakeCommand } from "../../test/fakeBridge";
import { placePage } from "../../test/renderRoute";

const SERVER_ERROR = "Неизвестная ошибка на стороне сервера";

function start(commands: Record<string, FakeCommand>) {
  const bridge = installFakeBridge(commands);
  // StrictMode mounts the screen twice; the sequence must still run once.
  placePage("/");
  const { container } = render(
    <StrictMode>
      <Router>
        <AppRoutes />
      </Router>
    </StrictMode>,
  );
  const shownScreen = () => container.querySelector("[data-screen]");
  return { bridge, shownScreen };
}

const advance = (ms: number) => act(() => vi.advanceTimersByTimeAsync(ms));

beforeEach(() => {
  vi.useFakeTimers();
});

afterEach(() => {
  vi.useRealTimers();
});

describe("StartScreen", () => {
  it("shows the fixed server error and goes no further when the server is down", async () => {
    const { bridge, shownScreen } = start({ server_is_alive: fail("Connection refused (os error 111)") });

    expect(screen.getByText("Проверка соединения")).toBeInTheDocument();
    await advance(1999);
    expect(bridge.calls).toEqual([]);
    await advance(1);

    const box = screen.getByRole("alert");
    expect(box).toHaveTextContent(/^Ошибка!Неизвестная ошибка на стороне сервера$/);
    expect(screen.queryByText("Проверка соединения")).not.toBeInTheDocument();
    expect(screen.queryByText(/Connection refused/)).not.toBeInTheDocument();

    await advance(60_000);
    expect(bridge.commandNames()).toEqual(["server_is_alive"]);
    expect(shownScreen()).toHaveAttribute("data-screen", "start");
    expect(screen.getByText(SERVER_ERROR)).toBeInTheDocument();
  });

  it("installs an offered update with the very list it got", async () => {
    const image = [77, 90, 0, 255, 3];
    const { bridge, shownScreen } = start({
      server_is_alive: answer(true),
      get_launcher_update: answer(image),
      // Answering means the new launcher could not be started; this one carries on.
      reopen_with_launcher_update: answer(null),
    });

    await advance(2000);
    expect(screen.getByText("Проверка обновлений")).toBeInTheDocument();
    await advance(1999);
    expect(bridge.commandNames()).toEqual(["server_is_alive"]);
    await advance(1);
    expect(screen.getByText("Установка обновления")).toBeInTheDocument();
    expect(bridge.commandNames()).toEqual(["server_is_alive", "get_launcher_update"]);

    await advance(1999);
    expect(bridge.commandNames()).not.toContain("reopen_with_launcher_update");
    await advance(1);
    expect(bridge.calls.at(-1)).toEqual({ command: "reopen_with_launcher_update", args: { file: image } });
    expect(bridge.calls).toHaveLength(3);

    await advance(1999);
    expect(shownScreen()).toHaveAttribute("data-screen", "start");
    await advance(1);
    expect(shownScreen()).toHaveAttribute("data-screen", "login");
    expect(shownScreen()).toHaveAttribute("data-bootstrap", "true");
  });

  it("without an update moves to sign-in with bootstrap after the three waits", async () => {
    const { bridge, shownScreen } = start({
      server_is_alive: answer(true),
      get_launcher_update: answer([]),
    });

    await advance(4000);
    expect(bridge.commandNames()).toEqual(["server_is_alive", "get_launcher_update"]);
    expect(screen.getByText("Проверка обновлений")).toBeInTheDocument();
    expect(screen.queryByText("Установка обновления")).not.toBeInTheDocument();

    await advance(1999);
    expect(shownScreen()).toHaveAttribute("data-screen", "start");
    await advance(1);
    expect(shownScreen()).toHaveAttribute("data-screen", "login");
    expect(shownScreen()).toHaveAttribute("data-bootstrap", "true");
    // Sign-in reads its stored values; nothing of the start sequence runs again.
    const startCalls = bridge.commandNames().filter((name) => name !== "get_manager_value");
    expect(startCalls).toEqual(["server_is_alive", "get_launcher_update"]);
  });

  it.each([
    ["asking for the update fails", { get_launcher_update: fail("update check failed") }, ["server_is_alive", "get_launcher_update"]],
    [
      "installing the update fails",
      { get_launcher_update: answer([1, 2, 3]), reopen_with_launcher_update: fail("cannot start the new launcher") },
      ["server_is_alive", "get_launcher_update", "reopen_with_launcher_update"],
    ],
  ])("goes on to sign-in with this launcher when %s", async (_case, commands, calls) => {
    vi.spyOn(console, "error").mockImplementation(() => undefined);
    const { bridge, shownScreen } = start({ server_is_alive: answer(true), ...commands });
    await advance(8000);
    expect(shownScreen()).toHaveAttribute("data-screen", "login");
    expect(shownScreen()).toHaveAttribute("data-bootstrap", "true");
    expect(bridge.commandNames().filter((name) => name !== "get_manager_value")).toEqual(calls);
  });
});
