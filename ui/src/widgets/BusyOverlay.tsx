import { useEffect, useState } from "react";
import { createPortal } from "react-dom";
import { Logo } from "./Logo";
import { blockPageExcept } from "./blockPage";
import "./BusyOverlay.css";

type Props = { open: boolean };

/** A modal layer over the whole window, title bar included, with the pulsing logo. */
export function BusyOverlay({ open }: Props) {
  const [layer, setLayer] = useState<HTMLDivElement | null>(null);

  useEffect(() => {
    if (!open) return undefined;
    const host = document.createElement("div");
    host.className = "busy-overlay-host";
    document.body.appendChild(host);
    const unblock = blockPageExcept(host);
    setLayer(host);
    return () => {
      unblock();
      host.remove();
      setLayer(null);
    };
  }, [open]);

  if (!open || !layer) return null;
  return createPortal(
    <div className="busy-overlay" role="progressbar" aria-busy="true" aria-label="Загрузка">
      <Logo className="busy-overlay__logo" />
    </div>,
    layer,
  );
}
