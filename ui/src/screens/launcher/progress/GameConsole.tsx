import { useLayoutEffect, useRef, type MouseEvent } from "react";
import { startWindowDrag } from "../../../native";
import { reportFailure } from "../../../lib/reportFailure";
import { Button } from "../../../widgets/Button";
import { ModalLayer } from "../../../widgets/ModalLayer";
import "./GameConsole.css";

type Props = {
  open: boolean;
  lines: readonly string[];
  onCopy: () => void;
  /** "Закрыть" is the only way to close it: neither Escape nor a press beside it does. */
  onClose: () => void;
};

// The layer around the box moves the window, like the title bar.
function onLayerMouseDown(event: MouseEvent<HTMLDivElement>) {
  if (event.button !== 0 || event.target !== event.currentTarget) return;
  void startWindowDrag().catch(reportFailure("Window drag"));
}

/** The lines of a debug launch, with copy and close. */
export function GameConsole({ open, lines, onCopy, onClose }: Props) {
  const log = useRef<HTMLDivElement>(null);

  // Every change of the lines shows the newest one.
  useLayoutEffect(() => {
    const box = log.current;
    if (box) box.scrollTop = box.scrollHeight;
  });

  return (
    <ModalLayer open={open} className="game-console-layer">
      <div className="game-console" data-game-console="" data-drag-region="" onMouseDown={onLayerMouseDown}>
        <div className="game-console__log" ref={log} role="log">
          {lines.map((line, index) => (
            <p key={index} className="game-console__line" data-console-line="">
              {line}
            </p>
          ))}
        </div>
        <div className="game-console__buttons">
          <Button variant="secondary" className="game-console__button" onClick={onCopy}>
            Скопировать
          </Button>
          <Button variant="secondary" className="game-console__button" onClick={onClose}>
            Закрыть
          </Button>
        </div>
      </div>
    </ModalLayer>
  );
}
