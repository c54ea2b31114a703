// Every text the interface can show must be drawn by its own fonts: the fonts are cut at build time
// to the ranges of fontSubset.json, so a text with a character outside them, or one the fonts never
// had, would fall back to another typeface. The texts are the string literals, template pieces and
// JSX text of every source file, and the "content" strings of the style sheets.
import { readdirSync, readFileSync } from "node:fs";
import { join, relative } from "node:path";
import ts from "typescript";
import { describe, expect, it } from "vitest";
import subset from "./fontSubset.json";

const uiRoot = join(__dirname, "..", "..");
const sourceRoot = join(uiRoot, "src");
const fontFiles = [
  "node_modules/@expo-google-fonts/exo-2/400Regular/Exo2_400Regular.ttf",
  "node_modules/@expo-google-fonts/exo-2/700Bold/Exo2_700Bold.ttf",
];

function sourceFiles(folder: string): string[] {
  return readdirSync(folder, { withFileTypes: true }).flatMap((entry) => {
    const path = join(folder, entry.name);
    if (entry.isDirectory()) return entry.name === "test" ? [] : sourceFiles(path);
    return /\.(tsx?|css)$/.test(entry.name) && !/\.test\.tsx?$/.test(entry.name) ? [path] : [];
  });
}

/** The texts of one script: string literals, template pieces, JSX text. */
function scriptTexts(path: string): string[] {
  const source = ts.createSourceFile(path, readFileSync(path, "utf8"), ts.ScriptTarget.Latest, true);
  const texts: string[] = [];
  const visit = (node: ts.Node) => {
    if (
      ts.isStringLiteralLike(node) ||
      ts.isJsxText(node) ||
      ts.isTemplateHead(node) ||
      ts.isTemplateMiddle(node) ||
      ts.isTemplateTail(node)
    ) {
      texts.push(node.text);
    }
    node.forEachChild(visit);
  };
  visit(source);
  return texts;
}

function styleTexts(path: string): string[] {
  return [...readFileSync(path, "utf8").matchAll(/content:\s*"([^"]*)"/g)].map((match) => match[1] ?? "");
}

/** The code points of a TrueType font's Unicode character map (format 4 or 12). */
function fontCodePoints(path: string): Set<number> {
  const font = readFileSync(path);
  const tables = font.readUInt16BE(4);
  let cmap = -1;
  for (let i = 0; i < tables; i += 1) {
    const record = 12 + 16 * i;
    if (font.toString("latin1", record, record + 4) === "cmap") cmap = font.readUInt32BE(record + 8);
  }
  if (cmap < 0) throw new Error(`${path} has no character map`);
  const points = new Set<number>();
  const subtables = font.readUInt16BE(cmap + 2);
  for (let i = 0; i < subtables; i += 1) {
    const record = cmap + 4 + 8 * i;
    if (font.readUInt16BE(record) !== 3) continue; // Windows platform: Unicode subtables
    const table = cmap + font.readUInt32BE(record + 4);
    const format = font.readUInt16BE(table);
    if (format === 12) {
      const groups = font.readUInt32BE(table + 12);
      for (let g = 0; g < groups; g += 1) {
        const group = table + 16 + 12 * g;
        const last = font.readUInt32BE(group + 4);
        for (let c = font.readUInt32BE(group); c <= last; c += 1) points.add(c);
      }
    } else if (format === 4) {
      const segments = font.readUInt16BE(table + 6) / 2;
      const ends = table + 14;
      const starts = ends + 2 * segments + 2;
      const deltas = starts + 2 * segments;
      const offsets = deltas + 2 * segments;
      for (let s = 0; s < segments; s += 1) {
        const end = font.readUInt16BE(ends + 2 * s);
        const delta = font.readUInt16BE(deltas + 2 * s);
        const rangeOffset = font.readUInt16BE(offsets + 2 * s);
        for (let c = font.readUInt16BE(starts + 2 * s); c <= end && c !== 0xffff; c += 1) {
          const glyph = rangeOffset === 0
            ? (c + delta) & 0xffff
            : font.readUInt16BE(offsets + 2 * s + rangeOffset + 2 * (c - font.readUInt16BE(starts + 2 * s)));
          if (glyph !== 0) points.add(c);
        }
      }
    }
  }
  return points;
}

const ranges = subset.ranges as [string, string][];

function inSubset(point: number): boolean {
  return ranges.some(([first, last]) => point >= parseInt(first, 16) && point <= parseInt(last, 16));
}

const hex = (point: number) => `U+${point.toString(16).toUpperCase().padStart(4, "0")}`;

describe("the interface's fonts", () => {
  const files = sourceFiles(sourceRoot);
  const used = new Map<number, string>(); // code point -> first file that uses it
  for (const file of files) {
    const texts = file.endsWith(".css") ? styleTexts(file) : scriptTexts(file);
    for (const text of texts) {
      for (const char of text) {
        const point = char.codePointAt(0)!;
        // Line breaks and tabs in texts are layout, never drawn.
        if (point < 0x20 || (point >= 0x7f && point < 0xa0)) continue;
        if (!used.has(point)) used.set(point, relative(uiRoot, file));
      }
    }
  }

  it("reads the texts of the screens, Cyrillic included", () => {
    expect(files.length).toBeGreaterThan(50);
    // "Войти" is the sign-in button's label.
    for (const char of "Войти") expect(used.has(char.codePointAt(0)!)).toBe(true);
  });

  it("keeps every character a text uses", () => {
    const outside = [...used].filter(([point]) => !inSubset(point)).map(([point, file]) => `${hex(point)} in ${file}`);
    expect(outside).toEqual([]);
  });

  it.each(fontFiles)("finds a glyph for every character a text uses in %s", (font) => {
    const points = fontCodePoints(join(uiRoot, font));
    expect(points.has(0x416)).toBe(true); // Ж: the reader sees the Cyrillic block
    const missing = [...used].filter(([point]) => !points.has(point)).map(([point, file]) => `${hex(point)} in ${file}`);
    expect(missing).toEqual([]);
  });
});
