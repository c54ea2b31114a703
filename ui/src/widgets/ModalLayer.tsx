import { useEffect, useState, type ReactNode } from "react";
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

  useEffect(() => {
    if (!open) return undefined;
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
    const before = document.activeElement instanceof HTMLElement ? document.activeElement : null;
    const layer = host.querySelector<HTMLElement>(".modal-layer");
    (host.querySelector<HTMLElement>(FOCUSABLE) ?? layer)?.focus();
    return () => {
      if (before?.isConnected && !before.closest("[inert]")) before.focus();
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
