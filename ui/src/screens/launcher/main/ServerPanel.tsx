import { OnlineCircle } from "./OnlineCircle";
import { ServerPicker } from "./ServerPicker";
import { isReachable, serverKey, type ServerEntry } from "./servers";

type Props = {
  entries: readonly ServerEntry[];
  selected: ServerEntry | undefined;
  /** The build lists no game server at all. */
  noServers?: boolean;
  onSelect: (entry: ServerEntry) => void;
};

/** The selected server's name and players over the server list. */
export function ServerPanel({ entries, selected, noServers = false, onSelect }: Props) {
  const key = selected ? serverKey(selected.clientInfo) : null;
  return (
    <div className="server-panel" data-server-panel="" data-selected-server={key ?? ""}>
      <div className="server-panel__header">
        <span className="server-panel__name">{selected ? selected.clientInfo.name : noServers ? "Нет серверов" : "Получение серверов..."}</span>
        {selected &&
          (isReachable(selected) ? (
            <span className="server-count">
              {selected.serverInfo.online}/{selected.serverInfo.max_online}
              <OnlineCircle status={selected.serverInfo} reachable />
            </span>
          ) : (
            <span className="server-panel__unreachable">Недоступен</span>
          ))}
      </div>
      <ServerPicker entries={entries} selectedKey={key} onSelect={onSelect} />
    </div>
  );
}
