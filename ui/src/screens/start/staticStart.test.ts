// The page carries a static copy of the start screen's first frame (index.html), painted before the
// script runs; it must say what the screen says and sit where the screen sits.
import { readFileSync } from "node:fs";
import { join } from "node:path";
import { describe, expect, it } from "vitest";
import { startTexts } from "./texts";

const page = readFileSync(join(__dirname, "..", "..", "..", "index.html"), "utf8");
const root = /<div id="root">([\s\S]*?)<\/div>\s*<script/.exec(page)?.[1] ?? "";

describe("the start screen's static copy in index.html", () => {
  it("shows the first status and the logo inside the frame, with the screen's own classes", () => {
    expect(root).toContain(`<p class="start-screen__status">${startTexts.checkingConnection}</p>`);
    expect(root).toMatch(/<img src="\/src\/assets\/logo\.svg" width="210" height="168"[^>]*class="start-screen__logo">/);
    expect(root).toMatch(/^<div class="window-frame"><div class="window-frame__content"><div class="start-screen">/);
  });

  it("offers nothing to press and nothing tests or flows look for", () => {
    expect(root).not.toMatch(/<(button|input|a)\b/);
    expect(root).not.toMatch(/data-[a-z-]+=/);
  });
});
