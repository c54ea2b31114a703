import { useEffect, useRef, useState, type ReactNode } from "react";
import { createPortal } from "react-dom";
import { blockPageExcept } from "./blockPage";
import "./ModalLayer.css";

type Props = {
  open: boolean;
  children: ReactNode;
  /**
   * The usual gestures of a modal dialog, Escape and a press beside the
   * content, call this; without it the layer only closes when its owner
   * says so (the busy overlay).
   */
  onDismiss?: () => void;
  className?: string;
};

// What the keyboard can reach inside a layer, in order.
const FOCUSABLE = 'button:not([disabled]), input:not([disabled]):not([tabindex="-1"]), [href], [tabindex="0"]';

/**
 * A layer over the whole window, rendered at the end of the body. While it
 * is open everything else on the page is inert except the title bar (which
 * stays above every layer): neither pointer nor keyboard reaches it. So
 * whoever opens one must close it on every path, failures included. The
 * keyboard moves into the layer when it opens and back where it was when it
 * closes.
 */
export function ModalLayer({ open, children, onDismiss, className }: Props) {
  const [host, setHost] = useState<HTMLDivElement | null>(null);
  // Where the keyboard was when the layer opened, taken before the page goes inert (which moves it).
  const returnTo = useRef<HTMLElement | null>(null);

  useEffect(() => {
    if (!open) return undefined;
    returnTo.current = document.activeElement instanceof HTMLElement ? document.activeElement : null;
    const element = document.createElement("div");
    element.className = "modal-layer-host";
    document.body.appendChild(element);
    const unblock = blockPageExcept(element);
    setHost(element);
    return () => {
      unblock();
      element.remove();
      setHost(null);
    };
  }, [open]);

  useEffect(() => {
    if (!host) return undefined;
    const before = returnTo.current;
    const layer = host.querySelector<HTMLElement>(".modal-layer");
    (host.querySelector<HTMLElement>(FOCUSABLE) ?? layer)?.focus();
    return () => {
      if (before && before !== document.body && before.isConnected && !before.closest("[inert]")) {
        before.focus();
        return;
      }
      // Nothing to go back to (the layer opened over a screen still coming up): the keyboard
      // starts at the screen's beginning, as everywhere else.
      const focused = document.activeElement;
      if (!focused || focused === document.body || !focused.isConnected) {
        const home = document.querySelector<HTMLElement>("[data-focus-home]");
        if (home && !home.closest("[inert]")) home.focus({ preventScroll: true });
      }
    };
  }, [host]);

  useEffect(() => {
    if (!open || !onDismiss) return undefined;
    const onKeyDown = (event: KeyboardEvent) => {
      if (event.key === "Escape") onDismiss();
    };
    window.addEventListener("keydown", onKeyDown);
    return () => window.removeEventListener("keydown", onKeyDown);
  }, [open, onDismiss]);

  if (!open || !host) return null;
  return createPortal(
    <div
      className={className ? `modal-layer ${className}` : "modal-layer"}
      tabIndex={-1}
      onMouseDown={(event) => {
        if (event.target === event.currentTarget) onDismiss?.();
      }}
    >
      {children}
    </div>,
    host,
  );
}
