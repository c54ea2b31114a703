import { PlayState } from "../../../native";
import { Button } from "../../../widgets/Button";

type Props = {
  /** null until the page knows the build's state. */
  state: PlayState | null;
  disabled: boolean;
  onPress: () => void;
};

const looks: Record<PlayState, { name: string; label: string; accent: boolean }> = {
  [PlayState.PLAY]: { name: "PLAY", label: "Играть", accent: true },
  [PlayState.INSTALL]: { name: "INSTALL", label: "Установить", accent: true },
  [PlayState.UPDATE]: { name: "UPDATE", label: "Обновление", accent: false },
  [PlayState.LAUNCHED]: { name: "LAUNCHED", label: "Игра запущена", accent: false },
};

/** Installs, downloads, pauses or starts the build, by its state. */
export function PlayButton({ state, disabled, onPress }: Props) {
  const look = state === null ? { name: "none", label: "", accent: false } : looks[state];
  return (
    <Button
      variant="primary"
      className={`play-button${look.accent ? "" : " play-button--muted"}`}
      data-play-button=""
      data-state={look.name}
      disabled={disabled || state === null || state === PlayState.LAUNCHED}
      onClick={onPress}
    >
      {look.label}
    </Button>
  );
}
