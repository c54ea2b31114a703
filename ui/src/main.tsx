import "./page/startMarks";
import { StrictMode, useLayoutEffect } from "react";
import { createRoot } from "react-dom/client";
import "./styles/fonts.css";
import "./styles/theme.css";
import "./styles/base.css";
import { App } from "./app/App";
import { applyDarkScheme } from "./page/darkScheme";
import { installShellGuards } from "./page/shellGuards";
import { resetToStartPath } from "./page/initialPath";
import { reportStartAfterCommit } from "./page/startMarks";
import { preloadLaterParts } from "./app/parts";
import { reportFailure } from "./lib/reportFailure";

applyDarkScheme(document);
installShellGuards(window);
resetToStartPath(window);

const container = document.getElementById("root");
if (!container) throw new Error('The page has no element with id "root"');

/**
 * Marks React's first commit for the start-up figures; once the first frame with the fonts is out,
 * fetches the screens that come after the start screen.
 */
function StartMarks() {
  useLayoutEffect(() => {
    // Nothing else is parsed before the start screen, fonts included, is on the screen.
    void reportStartAfterCommit(document)
      .then(() => preloadLaterParts())
      .catch(reportFailure("Fetching the later screens"));
  }, []);
  return null;
}

createRoot(container).render(
  <StrictMode>
    <StartMarks />
    <App />
  </StrictMode>,
);
