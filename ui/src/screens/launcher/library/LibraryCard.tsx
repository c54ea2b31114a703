import type { KeyboardEvent } from "react";
import type { Output } from "../../../native";
import { Button } from "../../../widgets/Button";

type Props = {
  output: Output;
  /** The card's place in the list, for the ids that name it (a build id need not make a valid id). */
  index: number;
  selected: boolean;
  onChoose: () => void;
};

/**
 * One build: title, server state and the button that makes it the selected
 * build. The card itself takes the keyboard (the arrow keys move between
 * cards, Enter or Space chooses), so a card whose button is disabled can be
 * reached and read too; its name is its title and its server state.
 */
export function LibraryCard({ output, index, selected, onChoose }: Props) {
  const online = output.server_status;
  const state = !online ? "offline" : selected ? "selected" : "available";
  const choosable = online && !selected;
  const titleId = `library-card-${index}-title`;
  const statusId = `library-card-${index}-status`;
  const onKeyDown = (event: KeyboardEvent<HTMLLIElement>) => {
    if ((event.key !== "Enter" && event.key !== " ") || event.target !== event.currentTarget) return;
    event.preventDefault();
    if (choosable) onChoose();
  };
  return (
    <li
      className="library-card"
      data-build={output.id}
      data-state={state}
      data-library-card=""
      tabIndex={0}
      aria-labelledby={`${titleId} ${statusId}`}
      onKeyDown={onKeyDown}
    >
      <div className="library-card__top">
        <h2 className="library-card__title" id={titleId}>
          {output.title}
        </h2>
        <p className="library-card__status" id={statusId}>
          Состояние сервера:{" "}
          <span className={online ? "library-card__online" : "library-card__offline"}>{online ? "Онлайн" : "Оффлайн"}</span>
        </p>
      </div>
      <Button
        variant="primary"
        className={selected && online ? "library-card__play library-card__play--selected" : "library-card__play"}
        disabled={!choosable}
        tabIndex={-1}
        onClick={onChoose}
      >
        {online ? "Играть" : "Недоступно"}
      </Button>
    </li>
  );
}
