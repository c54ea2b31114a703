import { availableParallelism } from "node:os";
import { defineConfig, type Plugin } from "vitest/config";
import react from "@vitejs/plugin-react";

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
      delete bundle[link[1]];
    },
  };
}

// The shell serves the page's files from the executable: nothing is inlined into the scripts, so
// fonts and pictures stay files of their own (the table stores fonts as they are). Each screen
// after the start screen is a script of its own (src/app/parts.ts).
export default defineConfig({
  base: "/",
  publicDir: false,
  plugins: [react(), preloadFonts(), inlineEntryStyle()],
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
    // One test file per processor (the default leaves one processor out).
    maxWorkers: availableParallelism(),
  },
});
