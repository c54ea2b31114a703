import "@testing-library/jest-dom/vitest";
import { cleanup } from "@testing-library/react";
import { afterEach, beforeAll } from "vitest";
import { preloadLaterParts } from "../app/parts";
import { settingsPart } from "../screens/launcher/LauncherScreen";
import { gameConsolePart } from "../screens/launcher/progress/GameConsoleLayer";

// The page fetches its later screens right after the first paint, and the settings page and the
// console when first opened; tests render them as a page that has fetched them all.
beforeAll(() => Promise.all([preloadLaterParts(), settingsPart.preload(), gameConsolePart.preload()]));

afterEach(() => {
  cleanup();
  delete window.__quillstone;
});
