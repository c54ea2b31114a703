import "@testing-library/jest-dom/vitest";
import { cleanup } from "@testing-library/react";
import { afterEach, beforeAll } from "vitest";
import { preloadAllParts } from "../app/parts";

// The page fetches its later screens right after the first paint; tests render them as a page
// that has done so.
beforeAll(() => preloadAllParts());

afterEach(() => {
  cleanup();
  delete window.__quillstone;
});
