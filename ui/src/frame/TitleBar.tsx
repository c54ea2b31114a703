import { useLayoutEffect, useState, type MouseEvent, type ReactNode } from "react";
import { createPortal } from "react-dom";
import { closeSafely, useOptionalLauncherRuntime } from "../app/launcherRuntime";
import { minimizeWindow, startWindowDrag, toggleMaximizeWindow } from "../native";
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

/**
 * The window's own title bar, in place of the system's. It lives in a layer
 * of its own at the end of the body, above every modal layer, which never
 * makes it inert: whatever a screen shows, the window can be minimised,
 * moved and closed.
 */
export function TitleBar() {
  const runtime = useOptionalLauncherRuntime();
  const [host] = useState(() => {
    const element = document.createElement("div");
    element.className = "title-bar-host";
    element.setAttribute("data-stays-live", "");
    return element;
  });
  useLayoutEffect(() => {
    document.body.appendChild(host);
    return () => host.remove();
  }, [host]);

  return createPortal(
    <header className="title-bar" data-drag-region="" onMouseDown={onBarMouseDown}>
      <div className="title-bar__buttons">
        <TitleBarButton label="Свернуть" action={minimizeWindow}>
          <MinimizeIcon />
        </TitleBarButton>
        <TitleBarButton label="Развернуть" action={toggleMaximizeWindow}>
          <MaximizeIcon />
        </TitleBarButton>
        <TitleBarButton label="Закрыть" action={() => closeSafely(runtime?.plays ?? null)}>
          <CloseIcon />
        </TitleBarButton>
      </div>
    </header>,
    host,
  );
}
