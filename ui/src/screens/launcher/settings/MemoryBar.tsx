import { useEffect, useRef, type KeyboardEvent, type MouseEvent as ReactMouseEvent } from "react";
import { MEMORY_MAX_MB, SEGMENT_COUNT, SEGMENT_MB, memoryAt, segmentFill } from "./memoryScale";
import "./MemoryBar.css";

type Props = {
  /** Megabytes. */
  value: number;
  /** Called with each new whole value while the bar is pressed and dragged. */
  onChange: (value: number) => void;
};

const segments = Array.from({ length: SEGMENT_COUNT }, (_, k) => k);
/** What the keys move: the arrows a small step, Page Up/Down a segment, Home and End to the ends. */
const keySteps: Record<string, (value: number) => number> = {
  ArrowRight: (value) => value + 512,
  ArrowUp: (value) => value + 512,
  ArrowLeft: (value) => value - 512,
  ArrowDown: (value) => value - 512,
  PageUp: (value) => value + SEGMENT_MB,
  PageDown: (value) => value - SEGMENT_MB,
  Home: () => 0,
  End: () => MEMORY_MAX_MB,
};

/** Eight segments of 2048 MB; press and drag, or use the arrow keys, to set the game memory. */
export function MemoryBar({ value, onChange }: Props) {
  const bar = useRef<HTMLDivElement>(null);
  const stopDrag = useRef<(() => void) | null>(null);
  const latest = useRef({ value, onChange });
  latest.current = { value, onChange };

  // A drag still running when the page goes away stops with it.
  useEffect(() => () => stopDrag.current?.(), []);

  const follow = (clientX: number) => {
    const element = bar.current;
    if (!element) return;
    const { left, width } = element.getBoundingClientRect();
    const next = memoryAt(clientX - left, width);
    if (next !== latest.current.value) latest.current.onChange(next);
  };

  // Movement and release are followed over the whole window, so the drag may leave the bar.
  const onMouseDown = (event: ReactMouseEvent<HTMLDivElement>) => {
    if (event.button !== 0) return;
    event.preventDefault();
    stopDrag.current?.();
    follow(event.clientX);
    const onMove = (move: MouseEvent) => follow(move.clientX);
    const onUp = (up: MouseEvent) => {
      if (up.button !== 0) return;
      follow(up.clientX);
      stop();
    };
    const stop = () => {
      window.removeEventListener("mousemove", onMove);
      window.removeEventListener("mouseup", onUp);
      stopDrag.current = null;
    };
    window.addEventListener("mousemove", onMove);
    window.addEventListener("mouseup", onUp);
    stopDrag.current = stop;
  };

  const onKeyDown = (event: KeyboardEvent<HTMLDivElement>) => {
    const step = keySteps[event.key];
    if (!step) return;
    event.preventDefault();
    const next = Math.min(MEMORY_MAX_MB, Math.max(0, Math.round(step(value))));
    if (next !== value) onChange(next);
  };

  return (
    <div
      ref={bar}
      tabIndex={0}
      onKeyDown={onKeyDown}
      className="memory-bar"
      data-memory-bar=""
      role="slider"
      aria-label="Оперативная память"
      aria-valuemin={0}
      aria-valuemax={16384}
      aria-valuenow={value}
      onMouseDown={onMouseDown}
    >
      {segments.map((k) => (
        <div key={k} className="memory-bar__segment">
          <div className="memory-bar__fill" data-segment={k} style={{ width: `${segmentFill(value, k) * 100}%` }} />
        </div>
      ))}
    </div>
  );
}
