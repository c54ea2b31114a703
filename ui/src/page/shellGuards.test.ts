import { JSDOM } from "jsdom";
import { describe, expect, it } from "vitest";
import { installShellGuards } from "./shellGuards";

const SHELL_URL = "http://quillstone.localhost/index.html";
const DEV_URL = "http://localhost:5173/";

function openPage(url: string) {
  const dom = new JSDOM(
    `<!doctype html><html><head></head><body><p id="text">Текст</p><input id="field" value="abc"></body></html>`,
    { url },
  );
  const win = dom.window as unknown as Window & typeof globalThis;
  installShellGuards(win);
  const doc = win.document;
  const byId = (id: string) => {
    const element = doc.getElementById(id);
    if (!element) throw new Error(`no #${id}`);
    return element;
  };
  return { win, doc, text: byId("text"), field: byId("field") };
}

type Keys = { key: string; ctrlKey?: boolean; metaKey?: boolean; shiftKey?: boolean };

/** Presses a key in the field; tells whether anything on the page saw it. */
function press(url: string, keys: Keys) {
  const { win, doc, field } = openPage(url);
  const seenBy: string[] = [];
  doc.addEventListener("keydown", () => seenBy.push("document capture"), { capture: true });
  field.addEventListener("keydown", () => seenBy.push("field"));
  const event = new win.KeyboardEvent("keydown", { ...keys, bubbles: true, cancelable: true });
  field.dispatchEvent(event);
  return { seenBy, prevented: event.defaultPrevented };
}

const reloadKeys: [string, Keys][] = [
  ["F5", { key: "F5" }],
  ["Shift+F5", { key: "F5", shiftKey: true }],
  ["Ctrl+R", { key: "r", ctrlKey: true }],
  ["Ctrl+R with caps lock", { key: "R", ctrlKey: true }],
  ["Meta+R", { key: "r", metaKey: true }],
  ["Ctrl+Shift+R", { key: "R", ctrlKey: true, shiftKey: true }],
];

const ordinaryKeys: [string, Keys][] = [
  ["r", { key: "r" }],
  ["Shift+R", { key: "R", shiftKey: true }],
  ["F4", { key: "F4" }],
  ["Ctrl+T", { key: "t", ctrlKey: true }],
  ["Ctrl+A", { key: "a", ctrlKey: true }],
];

describe("reload keys", () => {
  it.each(reloadKeys)("%s is swallowed before any element sees it in the shell", (_name, keys) => {
    expect(press(SHELL_URL, keys)).toEqual({ seenBy: [], prevented: true });
  });

  it.each(reloadKeys)("%s keeps working on a development server", (_name, keys) => {
    expect(press(DEV_URL, keys)).toEqual({ seenBy: ["document capture", "field"], prevented: false });
  });

  it.each(ordinaryKeys)("%s reaches the page in the shell", (_name, keys) => {
    expect(press(SHELL_URL, keys)).toEqual({ seenBy: ["document capture", "field"], prevented: false });
  });
});

describe("pointer gestures", () => {
  const gestures = ["contextmenu", "selectstart", "dragstart"];

  it.each(gestures)("%s is cancelled in the shell and left alone elsewhere", (type) => {
    const fire = (url: string) => {
      const { win, text } = openPage(url);
      return text.dispatchEvent(new win.Event(type, { bubbles: true, cancelable: true }));
    };
    expect(fire(SHELL_URL)).toBe(false);
    expect(fire(DEV_URL)).toBe(true);
  });

  it("keeps text in input fields selectable in the shell", () => {
    const { win, field } = openPage(SHELL_URL);
    expect(field.dispatchEvent(new win.Event("selectstart", { bubbles: true, cancelable: true }))).toBe(true);
  });
});

describe("page markup", () => {
  const handlers = ["oncontextmenu", "onselectstart", "ondragstart"];

  it("gives the body handlers that return false, and the guard style, only in the shell", () => {
    const shell = openPage(SHELL_URL).doc;
    for (const name of handlers) expect(shell.body.getAttribute(name)).toBe("return false");
    const style = shell.head.querySelector("style")?.textContent ?? "";
    expect(style).toContain("-webkit-tap-highlight-color: transparent");
    expect(style).toMatch(/input, textarea \{[^}]*user-select: text/);

    const dev = openPage(DEV_URL).doc;
    for (const name of handlers) expect(dev.body.hasAttribute(name)).toBe(false);
    expect(dev.head.querySelector("style")).toBeNull();
  });
});
