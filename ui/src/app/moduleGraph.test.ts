// The parts of the page fetched on first need must not reach back to whatever declares them: a
// module that a lazily loaded part imports, and that loads the part, makes the two scripts load
// each other in a circle.
import { readdirSync, readFileSync, statSync } from "node:fs";
import { dirname, join, relative, resolve } from "node:path";
import { fileURLToPath } from "node:url";
import { describe, expect, it } from "vitest";

const source = resolve(dirname(fileURLToPath(import.meta.url)), "..");

function modules(folder: string): string[] {
  return readdirSync(folder).flatMap((name) => {
    const path = join(folder, name);
    if (statSync(path).isDirectory()) return name === "test" ? [] : modules(path);
    return /\.tsx?$/.test(name) && !/\.test\.tsx?$/.test(name) ? [path] : [];
  });
}

function resolveImport(from: string, specifier: string): string | undefined {
  const base = resolve(dirname(from), specifier);
  return [`${base}.ts`, `${base}.tsx`, join(base, "index.ts")].find((candidate) => {
    try {
      return statSync(candidate).isFile();
    } catch {
      return false;
    }
  });
}

type Edge = { to: string; dynamic: boolean };

/** Every module's imports of other modules; `import type` is left out, as the build drops it. */
function importGraph(): Map<string, Edge[]> {
  const graph = new Map<string, Edge[]>();
  for (const path of modules(source)) {
    const text = readFileSync(path, "utf8");
    const edges: Edge[] = [];
    const add = (specifier: string | undefined, dynamic: boolean) => {
      const to = specifier?.startsWith(".") ? resolveImport(path, specifier) : undefined;
      if (to) edges.push({ to, dynamic });
    };
    for (const match of text.matchAll(/^\s*(?:import|export)\s+(?!type\s)(?:[^"';]*?\sfrom\s+)?["']([^"']+)["']/gm)) add(match[1], false);
    for (const match of text.matchAll(/\bimport\(\s*["']([^"']+)["']\s*\)/g)) add(match[1], true);
    graph.set(path, edges);
  }
  return graph;
}

/** A way of imports from `from` to `to`, or undefined. */
function pathBetween(graph: Map<string, Edge[]>, from: string, to: string): string[] | undefined {
  const cameFrom = new Map<string, string>([[from, ""]]);
  const queue = [from];
  while (queue.length > 0) {
    const at = queue.shift() as string;
    if (at === to) {
      const way = [at];
      for (let step = cameFrom.get(at); step; step = cameFrom.get(step)) way.unshift(step);
      return way;
    }
    for (const { to: next } of graph.get(at) ?? []) {
      if (!cameFrom.has(next)) {
        cameFrom.set(next, at);
        queue.push(next);
      }
    }
  }
  return undefined;
}

describe("the lazily loaded parts", () => {
  it("never import, on any way, the module that loads them", () => {
    const graph = importGraph();
    const dynamic = [...graph].flatMap(([from, edges]) => edges.filter((edge) => edge.dynamic).map((edge) => ({ from, to: edge.to })));
    expect(dynamic.length).toBeGreaterThanOrEqual(5);
    const circles = dynamic
      .map(({ from, to }) => pathBetween(graph, to, from)?.map((path) => relative(source, path)))
      .filter((way) => way !== undefined);
    expect(circles).toEqual([]);
  });
});
