import { Suspense, useCallback, useMemo, useState } from "react";
import { writeClipboard } from "../../../native";
import { lazyPart } from "../../../app/lazyPart";
import { reportFailure } from "../../../lib/reportFailure";
import { createConsoleLines, type ConsoleLines } from "./consoleLines";

/** The console's script, fetched when it first opens. */
export const gameConsolePart = lazyPart(() => import("./GameConsole").then((m) => m.GameConsole));
const GameConsole = gameConsolePart.Component;

/** The game console of a main page: its lines (collected while it is closed too) and whether it is open. */
export type GameConsoleState = {
  lines: ConsoleLines;
  isOpen: boolean;
  /** Opened once: the console stays mounted after, so its lines are drawn once. */
  used: boolean;
  /** Opens it with its lines cleared (a debug launch). */
  open(): void;
  close(): void;
};

export function useGameConsole(): GameConsoleState {
  const [lines] = useState(() => createConsoleLines());
  const [isOpen, setOpen] = useState(false);
  const [used, setUsed] = useState(false);
  const open = useCallback(() => {
    lines.clear();
    setOpen(true);
    setUsed(true);
  }, [lines]);
  const close = useCallback(() => setOpen(false), []);
  return useMemo(() => ({ lines, isOpen, used, open, close }), [lines, isOpen, used, open, close]);
}

/** The console over the window, once it has been opened; "Скопировать" copies every line of the run. */
export function GameConsoleLayer({ state }: { state: GameConsoleState }) {
  if (!state.isOpen && !state.used) return null;
  const copy = () => void writeClipboard(state.lines.text()).catch(reportFailure("Copying the game's lines"));
  return (
    <Suspense fallback={null}>
      <GameConsole open={state.isOpen} lines={state.lines} onCopy={copy} onClose={state.close} />
    </Suspense>
  );
}
