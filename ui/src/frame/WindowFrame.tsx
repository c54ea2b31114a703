import type { ReactNode } from "react";
import { TitleBar } from "./TitleBar";
import "./WindowFrame.css";

type Props = { children: ReactNode };

/**
 * The frame around every screen. The title bar overlays the top of the
 * screen; each screen keeps its own content below it.
 */
export function WindowFrame({ children }: Props) {
  return (
    <div className="window-frame">
      <TitleBar />
      <main className="window-frame__content">{children}</main>
    </div>
  );
}
