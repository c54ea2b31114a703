import { useCallback, useEffect, useLayoutEffect, useRef } from "react";
import { reportFailure } from "../lib/reportFailure";
import type { Flow } from "./screenFlow";

/**
 * Ties a screen's flows to its visit: `onEntry` runs once each time the
 * screen is entered, and the function returned starts further flows (from
 * buttons). Every flow gets the visit's signal, which aborts when the
 * screen is left. A flow that must go on after that (the play flow) does
 * not belong here but in the play-flow registry (screens/launcher/main/playPages.ts).
 *
 * Failures a flow does not handle itself are only reported to the console.
 */
export function useScreenFlow(what: string, onEntry?: Flow): (flow: Flow) => void {
  const visit = useRef<AbortController | null>(null);
  const entry = useRef(onEntry);
  useLayoutEffect(() => {
    entry.current = onEntry;
  });

  useEffect(() => {
    const controller = new AbortController();
    visit.current = controller;
    // A microtask later: StrictMode's trial mount has been left again by then,
    // so the entry flow runs once per entry, not once per mount.
    queueMicrotask(() => {
      const flow = entry.current;
      if (flow && !controller.signal.aborted) flow(controller.signal).catch(reportFailure(what));
    });
    return () => controller.abort();
  }, [what]);

  return useCallback(
    (flow: Flow) => {
      const controller = visit.current;
      if (!controller || controller.signal.aborted) return;
      flow(controller.signal).catch(reportFailure(what));
    },
    [what],
  );
}
