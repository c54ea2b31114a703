import type { Output } from "../../../native";
import { Button } from "../../../widgets/Button";

type Props = {
  output: Output;
  selected: boolean;
  onChoose: () => void;
};

/** One build: title, server state and the button that makes it the selected build. */
export function LibraryCard({ output, selected, onChoose }: Props) {
  const online = output.server_status;
  const state = !online ? "offline" : selected ? "selected" : "available";
  return (
    <li className="library-card" data-build={output.id} data-state={state}>
      <div className="library-card__top">
        <h2 className="library-card__title">{output.title}</h2>
        <p className="library-card__status">
          Состояние сервера:{" "}
          <span className={online ? "library-card__online" : "library-card__offline"}>{online ? "Онлайн" : "Оффлайн"}</span>
        </p>
      </div>
      <Button
        variant="primary"
        className={selected && online ? "library-card__play library-card__play--selected" : "library-card__play"}
        disabled={!online || selected}
        onClick={onChoose}
      >
        {online ? "Играть" : "Недоступно"}
      </Button>
    </li>
  );
}
