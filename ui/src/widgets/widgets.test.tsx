import { fireEvent, render, screen } from "@testing-library/react";
import { useState } from "react";
import { describe, expect, it, vi } from "vitest";
import { answer, installFakeBridge } from "../test/fakeBridge";
import { BusyOverlay } from "./BusyOverlay";
import { Checkbox } from "./Checkbox";
import { LinkButtons } from "./LinkButtons";
import { ModalLayer } from "./ModalLayer";
import { PasswordField } from "./PasswordField";

describe("LinkButtons", () => {
  it("open Discord, YouTube, VK and the website, in that order", () => {
    const links = ["open_discord", "open_ytube", "open_vk", "open_website"];
    const bridge = installFakeBridge(Object.fromEntries(links.map((name) => [name, answer(null)])));
    render(<LinkButtons />);
    for (const button of screen.getAllByRole("button")) fireEvent.click(button);
    expect(bridge.commandNames()).toEqual(links);
  });
});

describe("BusyOverlay", () => {
  function Page({ busy }: { busy: boolean }) {
    return (
      <>
        <button type="button">Войти</button>
        <BusyOverlay open={busy} />
      </>
    );
  }

  it("makes the rest of the page inert while open, and only then", () => {
    const { rerender } = render(<Page busy={false} />);
    const button = screen.getByRole("button", { name: "Войти" });
    expect(button.closest("[inert]")).toBeNull();

    rerender(<Page busy />);
    expect(screen.getByRole("progressbar")).toBeInTheDocument();
    expect(button.closest("[inert]")).not.toBeNull();
    expect(screen.getByRole("progressbar").closest("[inert]")).toBeNull();

    rerender(<Page busy={false} />);
    expect(screen.queryByRole("progressbar")).not.toBeInTheDocument();
    expect(button.closest("[inert]")).toBeNull();
  });

  it("keeps the page blocked until the last of two overlays closes", () => {
    const Two = ({ first, second }: { first: boolean; second: boolean }) => (
      <>
        <button type="button">Войти</button>
        <BusyOverlay open={first} />
        <BusyOverlay open={second} />
      </>
    );
    const { rerender } = render(<Two first second />);
    const button = screen.getByRole("button", { name: "Войти" });
    rerender(<Two first={false} second />);
    expect(button.closest("[inert]")).not.toBeNull();
    rerender(<Two first={false} second={false} />);
    expect(button.closest("[inert]")).toBeNull();
  });
});

describe("ModalLayer", () => {
  function Dialog({ onDismiss }: { onDismiss?: () => void }) {
    return (
      <>
        <button type="button">Войти</button>
        <ModalLayer open {...(onDismiss ? { onDismiss } : {})}>
          <div role="dialog">Выберите путь</div>
        </ModalLayer>
      </>
    );
  }

  it("closes by Escape or a press beside its content, not by a press inside", () => {
    const dismissed = vi.fn();
    render(<Dialog onDismiss={dismissed} />);
    fireEvent.mouseDown(screen.getByRole("dialog"));
    expect(dismissed).not.toHaveBeenCalled();
    fireEvent.mouseDown(screen.getByRole("dialog").parentElement as HTMLElement);
    fireEvent.keyDown(window, { key: "Escape" });
    expect(dismissed).toHaveBeenCalledTimes(2);
  });

  it("without a dismiss handler stays open and keeps the page inert", () => {
    render(<Dialog />);
    fireEvent.keyDown(window, { key: "Escape" });
    fireEvent.mouseDown(screen.getByRole("dialog").parentElement as HTMLElement);
    expect(screen.getByRole("dialog")).toBeInTheDocument();
    expect(screen.getByRole("button", { name: "Войти" }).closest("[inert]")).not.toBeNull();
  });
});

describe("ModalLayer and the keyboard", () => {
  function Opener() {
    const [open, setOpen] = useState(false);
    return (
      <>
        <button type="button" onClick={() => setOpen(true)}>
          Удалить игру
        </button>
        <ModalLayer open={open} onDismiss={() => setOpen(false)}>
          <div role="dialog">
            <input readOnly tabIndex={-1} aria-label="Путь" />
            <button type="button">Отмена</button>
          </div>
        </ModalLayer>
      </>
    );
  }

  it("takes the keyboard to its first control on opening and gives it back on closing", () => {
    render(<Opener />);
    const opener = screen.getByRole("button", { name: "Удалить игру" });
    opener.focus();
    fireEvent.click(opener);
    expect(screen.getByRole("button", { name: "Отмена" })).toHaveFocus();
    fireEvent.keyDown(window, { key: "Escape" });
    expect(screen.queryByRole("dialog")).toBeNull();
    expect(opener).toHaveFocus();
  });
});

describe("Checkbox", () => {
  function Controlled() {
    const [checked, setChecked] = useState(false);
    return <Checkbox checked={checked} onChange={setChecked} label="Запомнить пароль" />;
  }

  it("switches on each press of the box or its label", () => {
    const { container } = render(<Controlled />);
    const box = screen.getByRole("checkbox", { name: "Запомнить пароль" });
    const mark = () => container.querySelector(".checkbox__box svg");

    fireEvent.click(screen.getByText("Запомнить пароль"));
    expect(box).toBeChecked();
    expect(mark()).not.toBeNull();

    fireEvent.click(box);
    expect(box).not.toBeChecked();
    expect(mark()).toBeNull();
  });

  it("stays as its owner holds it when the owner does not take the change (a failed call)", () => {
    const { container } = render(<Checkbox checked onChange={() => undefined} label="Запускать лаунчер вместе с компьютером" />);
    const box = screen.getByRole("checkbox");
    fireEvent.click(box);
    // The tick fills the drawn box, the mark is drawn from the owner's value: the two agree.
    expect(box).toBeChecked();
    expect(container.querySelector(".checkbox__box svg")).not.toBeNull();
  });
});

describe("PasswordField", () => {
  function Field() {
    const [value, setValue] = useState("hunter22");
    return <PasswordField value={value} onChange={setValue} />;
  }

  it("shows and hides the text on a primary press without taking the focus", () => {
    const { container } = render(<Field />);
    const input = container.querySelector("input");
    if (!input) throw new Error("no input");
    input.focus();

    fireEvent.mouseDown(screen.getByRole("button", { name: "Показать пароль" }), { button: 0 });
    expect(input).toHaveAttribute("type", "text");
    expect(input).toHaveFocus();

    fireEvent.mouseDown(screen.getByRole("button", { name: "Скрыть пароль" }), { button: 2 });
    expect(input).toHaveAttribute("type", "text");

    fireEvent.mouseDown(screen.getByRole("button", { name: "Скрыть пароль" }), { button: 0 });
    expect(input).toHaveAttribute("type", "password");
    expect(input).toHaveFocus();
  });

  it("is a Tab stop of its own that Space or Enter switches; a pointer's press and click switch once", () => {
    const { container } = render(<Field />);
    const input = container.querySelector("input") as HTMLInputElement;
    const toggle = () => screen.getByRole("button", { name: /пароль/ });
    expect(toggle()).not.toHaveAttribute("tabindex", "-1");
    toggle().focus();
    expect(toggle()).toHaveFocus();
    // What a button's Space or Enter sends: a click without a pointer press.
    fireEvent.click(toggle(), { detail: 0 });
    expect(input).toHaveAttribute("type", "text");

    fireEvent.mouseDown(toggle(), { button: 0 });
    fireEvent.click(toggle(), { detail: 1 });
    expect(input).toHaveAttribute("type", "password");
  });
});
