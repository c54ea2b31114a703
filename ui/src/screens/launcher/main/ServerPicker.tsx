import { useEffect, useRef, useState, type KeyboardEvent as ReactKeyboardEvent } from "react";
import { ChevronIcon } from "../../../widgets/icons";
import { OnlineCircle } from "./OnlineCircle";
import { isReachable, serverKey, type ServerEntry } from "./servers";

type Props = {
  entries: readonly ServerEntry[];
  /** Key of the selected server, or null. */
  selectedKey: string | null;
  /** Any entry can be chosen, reachable or not. */
  onSelect: (entry: ServerEntry) => void;
};

type ItemProps = { entry: ServerEntry; id: string; selected: boolean; active: boolean; onChoose: () => void };

function ServerItem({ entry, id, selected, active, onChoose }: ItemProps) {
  const reachable = isReachable(entry);
  const { online, max_online, ping } = entry.serverInfo;
  const classes = `server-picker__item${selected ? " server-picker__item--selected" : ""}${active ? " server-picker__item--active" : ""}`;
  return (
    <li
      id={id}
      className={classes}
      role="option"
      aria-selected={selected}
      data-server-item={serverKey(entry.clientInfo)}
      onClick={onChoose}
    >
      <div className="server-picker__line">
        <span className="server-picker__name">{entry.clientInfo.name}</span>
        <span className={`server-count${reachable ? "" : " server-count--unreachable"}`}>
          {online}/{max_online}
          <OnlineCircle status={entry.serverInfo} reachable={reachable} />
        </span>
      </div>
      <div className="server-picker__line server-picker__line--start">
        Статус сервера:
        {reachable ? <span className="server-picker__accent">Онлайн</span> : <span className="server-picker__danger">Недоступен</span>}
      </div>
      <div className="server-picker__line server-picker__line--start">
        Время ответа:
        <span className="server-picker__accent">{ping > 0 ? `~ ${ping} мс` : "Н/Д"}</span>
      </div>
    </li>
  );
}

const itemId = (index: number) => `server-picker-item-${index}`;

/**
 * The drop-down of the build's game servers under the panel's header. From
 * the keyboard: Enter, Space or an arrow key on the face opens it, the arrow
 * keys (and Home, End) move through the servers, Enter or Space chooses one,
 * Escape or Tab closes it.
 */
export function ServerPicker({ entries, selectedKey, onSelect }: Props) {
  const [open, setOpen] = useState(false);
  const [active, setActive] = useState(0);
  const root = useRef<HTMLDivElement>(null);
  const face = useRef<HTMLButtonElement>(null);
  const list = useRef<HTMLUListElement>(null);

  const show = () => {
    const chosen = entries.findIndex((entry) => serverKey(entry.clientInfo) === selectedKey);
    setActive(Math.max(0, chosen));
    setOpen(true);
  };
  const close = (refocus: boolean) => {
    setOpen(false);
    if (refocus) face.current?.focus();
  };
  const choose = (entry: ServerEntry | undefined) => {
    if (!entry) return;
    onSelect(entry);
    close(true);
  };

  // The list takes the keyboard while it is open.
  useEffect(() => {
    if (open) list.current?.focus();
  }, [open]);

  const onFaceKeyDown = (event: ReactKeyboardEvent<HTMLButtonElement>) => {
    if (event.key !== "ArrowDown" && event.key !== "ArrowUp") return;
    event.preventDefault();
    show();
  };
  const onListKeyDown = (event: ReactKeyboardEvent<HTMLUListElement>) => {
    const last = entries.length - 1;
    const moves: Record<string, () => number> = {
      ArrowDown: () => Math.min(active + 1, last),
      ArrowUp: () => Math.max(active - 1, 0),
      Home: () => 0,
      End: () => last,
    };
    const move = moves[event.key];
    if (move) {
      event.preventDefault();
      setActive(Math.max(0, move()));
    } else if (event.key === "Enter" || event.key === " ") {
      event.preventDefault();
      choose(entries[active]);
    } else if (event.key === "Escape") {
      event.preventDefault();
      close(true);
    } else if (event.key === "Tab") {
      close(false);
    }
  };

  // The active server stays in view as the keys move through a long list.
  useEffect(() => {
    if (open) document.getElementById(itemId(active))?.scrollIntoView?.({ block: "nearest" });
  }, [open, active]);

  useEffect(() => {
    if (!open) return undefined;
    const onMouseDown = (event: MouseEvent) => {
      if (!root.current?.contains(event.target as Node)) setOpen(false);
    };
    const onKeyDown = (event: KeyboardEvent) => {
      if (event.key === "Escape") setOpen(false);
    };
    window.addEventListener("mousedown", onMouseDown);
    window.addEventListener("keydown", onKeyDown);
    return () => {
      window.removeEventListener("mousedown", onMouseDown);
      window.removeEventListener("keydown", onKeyDown);
    };
  }, [open]);

  return (
    <div className="server-picker" ref={root}>
      <button
        ref={face}
        type="button"
        className="server-picker__face"
        data-server-picker=""
        aria-haspopup="listbox"
        aria-expanded={open}
        onClick={() => (open ? close(false) : show())}
        onKeyDown={onFaceKeyDown}
      >
        <span>Список серверов</span>
        <ChevronIcon size={14} className="server-picker__chevron" />
      </button>
      {open && (
        <ul
          ref={list}
          className="server-picker__list"
          role="listbox"
          aria-label="Список серверов"
          tabIndex={-1}
          aria-activedescendant={entries.length > 0 ? itemId(active) : undefined}
          onKeyDown={onListKeyDown}
        >
          {entries.map((entry, index) => {
            const key = serverKey(entry.clientInfo);
            return (
              <ServerItem
                key={key}
                id={itemId(index)}
                entry={entry}
                selected={key === selectedKey}
                active={index === active}
                onChoose={() => choose(entry)}
              />
            );
          })}
        </ul>
      )}
    </div>
  );
}
