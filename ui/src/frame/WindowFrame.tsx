import { useLayoutEffect, useRef, type ReactNode } from "react";
import { ScreenBoundary } from "./ScreenBoundary";
import { TitleBar } from "./TitleBar";
import "./WindowFrame.css";

type Props = {
  children: ReactNode;
  /** Changes with the screen shown (the route's path). */
  screenKey?: string;
};

/**
 * The frame around every screen. The title bar overlays the top of the
 * screen; each screen keeps its own content below it. A screen that fails
 * to draw leaves the frame and the title bar working.
 */
export function WindowFrame({ children, screenKey }: Props) {
  const content = useRef<HTMLElement>(null);
  // A new screen takes the keyboard from the one left (whose focused control is gone), so Tab
  // starts at its first control; a field the screen focused itself keeps it. Done before any layer
  // of the new screen makes the page inert (and so unable to take the keyboard).
  useLayoutEffect(() => {
    const focused = document.activeElement;
    if (!focused || focused === document.body || !focused.isConnected) content.current?.focus({ preventScroll: true });
  }, [screenKey]);
  return (
    <div className="window-frame">
      <TitleBar />
      <main className="window-frame__content" ref={content} tabIndex={-1} data-focus-home="">
        <ScreenBoundary key={screenKey}>{children}</ScreenBoundary>
      </main>
    </div>
  );
}
