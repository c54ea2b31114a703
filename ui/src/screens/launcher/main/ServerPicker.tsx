import { useEffect, useRef, useState } from "react";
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

function ServerItem({ entry, selected, onChoose }: { entry: ServerEntry; selected: boolean; onChoose: () => void }) {
  const reachable = isReachable(entry);
  const { online, max_online, ping } = entry.serverInfo;
  return (
    <li
      className={`server-picker__item${selected ? " server-picker__item--selected" : ""}`}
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

/** The drop-down of the build's game servers under the panel's header. */
export function ServerPicker({ entries, selectedKey, onSelect }: Props) {
  const [open, setOpen] = useState(false);
  const root = useRef<HTMLDivElement>(null);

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
        type="button"
        className="server-picker__face"
        data-server-picker=""
        aria-haspopup="listbox"
        aria-expanded={open}
        onClick={() => setOpen((shown) => !shown)}
      >
        <span>Список серверов</span>
        <ChevronIcon size={14} className="server-picker__chevron" />
      </button>
      {open && (
        <ul className="server-picker__list" role="listbox" aria-label="Список серверов">
          {entries.map((entry) => {
            const key = serverKey(entry.clientInfo);
            return (
              <ServerItem
                key={key}
                entry={entry}
                selected={key === selectedKey}
                onChoose={() => {
                  onSelect(entry);
                  setOpen(false);
                }}
              />
            );
          })}
        </ul>
      )}
    </div>
  );
}
