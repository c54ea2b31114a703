import type { MouseEvent, ReactNode } from "react";
import { closeWindow, minimizeWindow, startWindowDrag, toggleMaximizeWindow } from "../native";
import { reportFailure } from "../lib/reportFailure";
import { CloseIcon, MaximizeIcon, MinimizeIcon } from "../widgets/icons";

type ButtonProps = { label: string; action: () => Promise<void>; children: ReactNode };

function TitleBarButton({ label, action, children }: ButtonProps) {
  return (
    <button
      type="button"
      className="icon-button title-bar__button"
      aria-label={label}
      onClick={() => void action().catch(reportFailure(label))}
    >
      {children}
    </button>
  );
}

// The whole bar is the window's drag region; presses on its buttons are theirs alone.
function onBarMouseDown(event: MouseEvent<HTMLElement>) {
  if (event.button !== 0) return;
  if (event.target instanceof Element && event.target.closest("button")) return;
  void startWindowDrag().catch(reportFailure("Window drag"));
}

/** The window's own title bar, in place of the system's. */
export function TitleBar() {
  return (
    <header className="title-bar" data-drag-region="" onMouseDown={onBarMouseDown}>
      <div className="title-bar__buttons">
        <TitleBarButton label="Свернуть" action={minimizeWindow}>
          <MinimizeIcon />
        </TitleBarButton>
        <TitleBarButton label="Развернуть" action={toggleMaximizeWindow}>
          <MaximizeIcon />
        </TitleBarButton>
        <TitleBarButton label="Закрыть" action={closeWindow}>
          <CloseIcon />
        </TitleBarButton>
      </div>
    </header>
  );
}
