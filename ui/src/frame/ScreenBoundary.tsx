import { Component, type ReactNode } from "react";

/** Shown in place of a screen that failed to draw. */
export const SCREEN_FAILED_TEXT = "Не удалось показать этот экран. Закройте лаунчер и откройте его снова.";

type Props = { children: ReactNode };
type State = { failed: boolean };

/**
 * Catches an error while a screen draws, so that the window keeps its frame
 * and title bar (and with them the close button) and says what happened,
 * instead of a page without working controls. The frame gives each route a
 * boundary of its own.
 */
export class ScreenBoundary extends Component<Props, State> {
  override state: State = { failed: false };

  static getDerivedStateFromError(): State {
    return { failed: true };
  }

  override componentDidCatch(error: unknown): void {
    console.error("A screen failed to draw:", error);
  }

  override render() {
    if (!this.state.failed) return this.props.children;
    return (
      <div className="window-frame__failed" role="alert" data-screen-failed="">
        {SCREEN_FAILED_TEXT}
      </div>
    );
  }
}
