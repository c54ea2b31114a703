import { availableParallelism } from "node:os";
import { fileURLToPath } from "node:url";
import { defineConfig, type Plugin } from "vitest/config";

/** Preload links for the built fonts, so their loads start with the page's and not at first layout. */
function preloadFonts(): Plugin {
  return {
    name: "quillstone-preload-fonts",
    apply: "build",
    transformIndexHtml: {
      order: "post",
      handler(_html, context) {
        const fonts = Object.keys(context.bundle ?? {}).filter((name) => name.endsWith(".woff2"));
        return fonts.sort().map((name) => ({
          tag: "link",
          attrs: { rel: "preload", href: `/${name}`, as: "font", type: "font/woff2", crossorigin: "" },
          injectTo: "head" as const,
        }));
      },
    },
  };
}

/**
 * The entry's style sheet (palette, fonts, base look, frame and start screen) goes into the page
 * itself, so the first frame waits for no style sheet; the later screens bring their own style
 * sheets with their scripts.
 */
function inlineEntryStyle(): Plugin {
  return {
    name: "quillstone-inline-entry-style",
    apply: "build",
    enforce: "post",
    generateBundle(_options, bundle) {
      const page = bundle["index.html"];
      if (!page || page.type !== "asset") return;
      let html = String(page.source);
      const link = /<link rel="stylesheet" crossorigin href="\/(assets\/[^"]+\.css)">/.exec(html);
      if (!link?.[1]) return;
      const sheet = bundle[link[1]];
      if (!sheet || sheet.type !== "asset") return;
      html = html.replace(link[0], () => `<style>${String(sheet.source)}</style>`);
      page.source = html;
      // The file stays, empty: a part loaded by another part lists the entry's style sheet among
      // what it fetches first, and a missing file would fail that load.
      sheet.source = "";
    },
  };
}

/**
 * The page is written against React's interface and runs on Preact's compatible one (preact/compat):
 * a runtime of a small fraction of React DOM's size, which was most of the script parsed before the
 * first frame. The same names stand for it in the tests, @testing-library included.
 */
const runtime = [
  { find: /^react$/, replacement: "preact/compat" },
  { find: /^react-dom$/, replacement: "preact/compat" },
  { find: /^react-dom\/client$/, replacement: "preact/compat/client" },
  { find: /^react-dom\/test-utils$/, replacement: "preact/test-utils" },
  { find: /^react\/jsx-runtime$/, replacement: "preact/jsx-runtime" },
  { find: /^react\/jsx-dev-runtime$/, replacement: "preact/jsx-runtime" },
];

// The shell serves the page's files from the executable: nothing is inlined into the scripts, so
// fonts and pictures stay files of their own (the table stores fonts as they are). Each screen
// after the start screen is a script of its own (src/app/parts.ts).
export default defineConfig({
  base: "/",
  publicDir: false,
  plugins: [preloadFonts(), inlineEntryStyle()],
  resolve: { alias: runtime },
  oxc: { jsx: { runtime: "automatic", importSource: "preact" } },
  build: {
    outDir: "dist",
    emptyOutDir: true,
    assetsInlineLimit: 0,
    cssCodeSplit: true,
    modulePreload: { polyfill: false },
  },
  test: {
    environment: "jsdom",
    setupFiles: ["src/test/setup.ts"],
    restoreMocks: true,
    unstubGlobals: true,
    // The first test of a file also waits for the file's modules to load, which took 3-6 s on the
    // two-core machine while the builds ran beside it (the default limit is 5 s).
    testTimeout: 20_000,
    // One test file per processor (the default leaves one processor out), in worker threads: a
    // process per file cost a fifth more processor time (60 s against 49 s on two cores).
    maxWorkers: availableParallelism(),
    pool: "threads",
    // Its module form, processed by Vite (not loaded by Node as it is), so that its "react" is the
    // runtime above.
    alias: [
      {
        find: /^@testing-library\/react$/,
        replacement: fileURLToPath(
          new URL("node_modules/@testing-library/react/dist/@testing-library/react.esm.js", import.meta.url),
        ),
      },
    ],
    server: { deps: { inline: [/@testing-library\/react/] } },
  },
});
