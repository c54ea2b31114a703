import { useCallback, type MouseEvent } from "react";
import { startWindowDrag } from "../../../native";
import { reportFailure } from "../../../lib/reportFailure";
import { Button } from "../../../widgets/Button";
import { ModalLayer } from "../../../widgets/ModalLayer";
import { CONSOLE_LINE_LIMIT, type ConsoleLines } from "./consoleLines";
import "./GameConsole.css";

type Props = {
  open: boolean;
  lines: ConsoleLines;
  onCopy: () => void;
  /** "Закрыть" is the only way to close it: neither Escape nor a press beside it does. */
  onClose: () => void;
};

// The layer around the box moves the window, like the title bar.
function onLayerMouseDown(event: MouseEvent<HTMLDivElement>) {
  if (event.button !== 0 || event.target !== event.currentTarget) return;
  void startWindowDrag().catch(reportFailure("Window drag"));
}

function lineElement(text: string): HTMLParagraphElement {
  const line = document.createElement("p");
  line.className = "game-console__line";
  line.setAttribute("data-console-line", "");
  line.textContent = text;
  return line;
}

const nextFrame = (work: () => void): (() => void) => {
  const frame = requestAnimationFrame(work);
  return () => cancelAnimationFrame(frame);
};

/**
 * Draws the kept lines into the log box, then follows the additions: the
 * lines that arrive within one frame are appended together, the oldest ones
 * leave the box beyond the limit, and the box shows the newest line. A game
 * that prints fast thus costs a push per line, not a redraw of the list.
 */
function followLines(box: HTMLDivElement, lines: ConsoleLines): () => void {
  let pending: string[] = [];
  let redraw = false;
  let cancel: (() => void) | null = null;

  const showNewest = () => {
    box.scrollTop = box.scrollHeight;
  };
  const drawAll = () => {
    box.replaceChildren(...lines.all().map(lineElement));
    showNewest();
  };
  const flush = () => {
    cancel = null;
    if (redraw) {
      redraw = false;
      pending = [];
      drawAll();
      return;
    }
    const added = document.createDocumentFragment();
    for (const text of pending) added.append(lineElement(text));
    pending = [];
    box.append(added);
    for (let extra = box.childElementCount - CONSOLE_LINE_LIMIT; extra > 0; extra -= 1) box.firstElementChild?.remove();
    showNewest();
  };

  drawAll();
  const stop = lines.follow((change) => {
    if (change.kind === "cleared" || pending.length >= CONSOLE_LINE_LIMIT) {
      // Everything shown goes: draw the kept lines afresh at the next frame.
      redraw = true;
      pending = [];
    } else if (!redraw) {
      pending.push(change.line);
    }
    cancel ??= nextFrame(flush);
  });
  return () => {
    stop();
    cancel?.();
  };
}

/** The lines of a debug launch, with copy and close. */
export function GameConsole({ open, lines, onCopy, onClose }: Props) {
  const attachLog = useCallback((box: HTMLDivElement | null) => (box ? followLines(box, lines) : undefined), [lines]);

  return (
    <ModalLayer open={open} className="game-console-layer">
      <div className="game-console" data-game-console="" data-drag-region="" onMouseDown={onLayerMouseDown}>
        <div className="game-console__log" ref={attachLog} role="log" tabIndex={0} aria-label="Журнал игры" />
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
