import { Fragment, useMemo, useState, type KeyboardEvent } from "react";
import type { Output } from "../../../native";
import { guardView } from "../../../flows/screenFlow";
import { useScreenFlow } from "../../../flows/useScreenFlow";
import { stores } from "../../../stores/storedValues";
import { BusyOverlay } from "../../../widgets/BusyOverlay";
import { LibraryCard } from "./LibraryCard";
import { chooseBuild, enterLibrary, type LibraryView } from "./libraryFlows";
import "./LibraryPage.css";

type Props = {
  /** The chosen build is stored; show the main page. */
  onChosen: () => void;
};

/** Page "lib": every build offered, in the server's order, to choose from. */
export function LibraryPage({ onChosen }: Props) {
  const [busy, setBusy] = useState(true);
  const [builds, setBuilds] = useState<Output[]>([]);
  const [selectedId, setSelectedId] = useState("");

  const view = useMemo<LibraryView>(
    () => ({
      setBusy,
      showBuilds: (outputs, selected) => {
        setBuilds(outputs);
        setSelectedId(selected);
      },
      showMain: onChosen,
    }),
    [onChosen],
  );

  const start = useScreenFlow("Library page", (signal) => enterLibrary(stores, guardView(view, signal)));

  // Up and down move between the cards, Home and End to the first and the last.
  const onListKeyDown = (event: KeyboardEvent<HTMLUListElement>) => {
    const cards = [...event.currentTarget.querySelectorAll<HTMLElement>("[data-library-card]")];
    const at = cards.indexOf(event.target as HTMLElement);
    if (at < 0) return;
    const next: Record<string, number> = { ArrowDown: at + 1, ArrowUp: at - 1, Home: 0, End: cards.length - 1 };
    const target = next[event.key];
    if (target === undefined) return;
    event.preventDefault();
    cards[Math.min(Math.max(target, 0), cards.length - 1)]?.focus();
  };

  return (
    <div className="library-page" data-page="lib">
      <ul className="library-page__list" aria-label="Библиотека" onKeyDown={onListKeyDown}>
        {builds.map((output, index) => (
          <Fragment key={output.id}>
            {index > 0 && <li role="separator" className="library-page__rule" />}
            <LibraryCard
              output={output}
              index={index}
              selected={output.id === selectedId}
              onChoose={() => start((signal) => chooseBuild(stores, guardView(view, signal), output.id))}
            />
          </Fragment>
        ))}
      </ul>
      <BusyOverlay open={busy} />
    </div>
  );
}
