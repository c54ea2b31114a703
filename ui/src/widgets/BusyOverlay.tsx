import { Logo } from "./Logo";
import { ModalLayer } from "./ModalLayer";
import "./BusyOverlay.css";

type Props = { open: boolean };

/** Blocks the whole window while a flow runs, with the growing logo. */
export function BusyOverlay({ open }: Props) {
  return (
    <ModalLayer open={open}>
      <div className="busy-overlay" role="progressbar" aria-busy="true" aria-label="Загрузка">
        <Logo className="busy-overlay__logo" />
      </div>
    </ModalLayer>
  );
}
