import { render, screen } from "@testing-library/react";
import { MemoryRouter } from "react-router";
import { describe, expect, it } from "vitest";
import { installFakeBridge } from "../test/fakeBridge";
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
