import { useEffect, useMemo, useState } from "react";
import { useLauncherRuntime } from "../../../app/launcherRuntime";
import { openWebsite, type Settings } from "../../../native";
import { guardView } from "../../../flows/screenFlow";
import { useScreenFlow } from "../../../flows/useScreenFlow";
import { reportFailure } from "../../../lib/reportFailure";
import { useShared } from "../../../lib/useShared";
import { BusyOverlay } from "../../../widgets/BusyOverlay";
import { Button } from "../../../widgets/Button";
import { Checkbox } from "../../../widgets/Checkbox";
import { ErrorBanner } from "../../../widgets/ErrorBanner";
import { NumberField } from "../../../widgets/NumberField";
import { readMemoryField, readSpeedField } from "./fieldRules";
import { ConfirmDeleteDialog } from "./ConfirmDeleteDialog";
import { MemoryBar } from "./MemoryBar";
import {
  changeFolder,
  deleteGame,
  enterSettings,
  openLogs,
  resetSettings,
  settingsDeps,
  toggleAutostart,
  type SettingsView,
} from "./settingsFlows";
import "./SettingsPage.css";

type Props = { buildId: string };

/** Why "Сменить папку" and "Удалить игру" are disabled while the build is in use. */
export const BUILD_IN_USE_TEXT = "Недоступно, пока сборка скачивается или игра запущена.";

/** Under the memory field when it is empty or 0: the game never starts without memory. */
export const recommendedRamNote = (megabytes: number | null) =>
  megabytes === null
    ? "При запуске будет использован рекомендуемый объем памяти."
    : `При запуске будет использован рекомендуемый объем: ${megabytes} MB.`;

const same = (a: Settings, b: Settings) =>
  a.game_dir === b.game_dir &&
  a.ram === b.ram &&
  a.debug === b.debug &&
  a.network.auto_update === b.network.auto_update &&
  a.network.range_kb === b.network.range_kb;

/** Page "settings": one build's settings, each change stored at once. */
export function SettingsPage({ buildId }: Props) {
  const { plays, settings: buildSettings } = useLauncherRuntime();
  // The page's record of the build's settings: what it shows, and the latest one between renders
  // (a drag sends many changes in a row).
  const record = useShared<Settings | null>(null);
  const settings = record.get();
  const [recommendedRam, setRecommendedRam] = useState<number | null>(null);
  // A download, a check or the game of this build runs: its folder must stay where it is.
  const [inUse, setInUse] = useState(false);
  const [confirmingDelete, setConfirmingDelete] = useState(false);
  const [loading, setLoading] = useState(true);
  const [autostart, setAutostart] = useState(false);
  const [folderBusy, setFolderBusy] = useState(false);
  const [deleteBusy, setDeleteBusy] = useState(false);
  const [storeNotice, setStoreNotice] = useState<string | null>(null);

  useEffect(() => plays.watch(buildId, setInUse), [plays, buildId]);

  const view = useMemo<SettingsView>(() => {
    const keep = (next: Settings) => {
      record.set(next);
    };
    return {
      showSettings: (next) => {
        keep(next);
        setLoading(false);
      },
      showNothing: () => setLoading(false),
      showAutostart: setAutostart,
      showRecommendedRam: setRecommendedRam,
      showGameDir: (gameDir) => {
        const current = record.get();
        if (current) keep({ ...current, game_dir: gameDir });
      },
      setFolderBusy,
      setDeleteBusy,
      showStoreNotice: setStoreNotice,
    };
  }, [record]);

  const start = useScreenFlow("Settings page", (signal) =>
    enterSettings(settingsDeps, guardView(view, signal), signal, buildId, buildSettings),
  );

  /** Changes the page's record and stores it; answers the record now held. */
  const change = (edit: (current: Settings) => Settings): Settings | null => {
    const current = record.get();
    if (!current) return null;
    const next = edit(current);
    if (same(current, next)) return current;
    record.set(next);
    // In the run's one settings queue, so an older record never lands after a newer one.
    buildSettings.save(buildId, next).catch(reportFailure("Storing the build's settings"));
    return next;
  };
  const setNetwork = (network: Partial<Settings["network"]>) =>
    change((current) => ({ ...current, network: { ...current.network, ...network } }));

  return (
    <div className="settings-page" data-page="settings" data-build={buildId} data-loaded={String(settings !== null)}>
      {settings && (
        <div className="settings-page__column">
          {storeNotice !== null && <ErrorBanner notice message={storeNotice} className="settings-page__notice" />}
          <section className="settings-page__section">
            <h2 className="settings-page__heading">Оперативная память</h2>
            <MemoryBar value={settings.ram} onChange={(ram) => change((current) => ({ ...current, ram }))} />
            <div className="settings-page__field-row">
              <NumberField
                id="settings-memory"
                className="settings-page__number"
                data-memory-field=""
                aria-describedby={settings.ram <= 0 ? "settings-memory-hint" : undefined}
                value={settings.ram}
                commit={(text) => change((current) => ({ ...current, ram: readMemoryField(text) }))?.ram ?? settings.ram}
              />
              <label className="settings-page__note" htmlFor="settings-memory">
                MB
              </label>
            </div>
            {settings.ram <= 0 && (
              <p className="settings-page__hint" id="settings-memory-hint" data-memory-hint="">
                {recommendedRamNote(recommendedRam)}
              </p>
            )}
          </section>
          <hr className="settings-page__rule" />
          <section className="settings-page__section">
            <h2 className="settings-page__heading">Параметры запуска</h2>
            <Checkbox
              className="settings-page__check"
              checked={settings.debug}
              onChange={(debug) => change((current) => ({ ...current, debug }))}
              label="Запуск в дебаг режиме"
            />
            <Checkbox
              className="settings-page__check"
              checked={autostart}
              onChange={() => start((signal) => toggleAutostart(settingsDeps, guardView(view, signal)))}
              label="Запускать лаунчер вместе с компьютером"
            />
          </section>
          <hr className="settings-page__rule" />
          <section className="settings-page__section">
            <h2 className="settings-page__heading">Параметры загрузки</h2>
            <div className="settings-page__field-row">
              <NumberField
                id="settings-speed"
                className="settings-page__number"
                data-speed-field=""
                value={settings.network.range_kb}
                commit={(text) => setNetwork({ range_kb: readSpeedField(text) })?.network.range_kb ?? settings.network.range_kb}
              />
              <label className="settings-page__note" htmlFor="settings-speed">
                Ограничить скорость загрузки (КБ/с, 0: неограниченно)
              </label>
            </div>
            <Checkbox
              className="settings-page__check"
              checked={settings.network.auto_update}
              onChange={(autoUpdate) => setNetwork({ auto_update: autoUpdate })}
              label="Автоматическое обновление"
            />
          </section>
          <hr className="settings-page__rule" />
          <section className="settings-page__section">
            <h2 className="settings-page__heading" id="settings-game-dir">
              Директория игры
            </h2>
            <input
              className="settings-page__dir"
              aria-labelledby="settings-game-dir"
              data-game-dir=""
              value={settings.game_dir}
              readOnly
              tabIndex={-1}
            />
            <Button
              variant="secondary"
              className="settings-page__button"
              disabled={inUse}
              aria-describedby={inUse ? "settings-in-use" : undefined}
              onClick={() => start((signal) => changeFolder(settingsDeps, guardView(view, signal), buildId, buildSettings))}
            >
              Сменить папку
            </Button>
            {inUse && <p className="settings-page__hint">{BUILD_IN_USE_TEXT}</p>}
          </section>
          <hr className="settings-page__rule" />
          <section className="settings-page__section">
            <h2 className="settings-page__heading">Прочие настройки</h2>
            <div className="settings-page__buttons">
              <Button variant="secondary" className="settings-page__button" onClick={() => start(() => openLogs(settingsDeps, settings.game_dir))}>
                Открыть логи
              </Button>
              <Button
                variant="secondary"
                className="settings-page__button"
                onClick={() => start((signal) => resetSettings(settingsDeps, guardView(view, signal), buildId, settings, buildSettings))}
              >
                Сбросить настройки
              </Button>
              <Button
                variant="danger"
                className="settings-page__button"
                disabled={inUse}
                aria-describedby={inUse ? "settings-in-use" : undefined}
                onClick={() => setConfirmingDelete(true)}
              >
                Удалить игру
              </Button>
            </div>
            {inUse && (
              <p className="settings-page__hint" id="settings-in-use" data-in-use="">
                {BUILD_IN_USE_TEXT}
              </p>
            )}
            <Button variant="secondary" className="settings-page__button" onClick={() => start(() => openWebsite())}>
              Тех. Поддержка
            </Button>
          </section>
        </div>
      )}
      <ConfirmDeleteDialog
        open={confirmingDelete && settings !== null && !inUse}
        gameDir={settings?.game_dir ?? ""}
        onCancel={() => setConfirmingDelete(false)}
        onConfirm={() => {
          setConfirmingDelete(false);
          const gameDir = record.get()?.game_dir;
          if (gameDir !== undefined) start((signal) => deleteGame(settingsDeps, guardView(view, signal), gameDir));
        }}
      />
      <BusyOverlay open={loading || folderBusy || deleteBusy} />
    </div>
  );
}
