import { useMemo, useRef, useState } from "react";
import { PlayState, writeClipboard, type Output, type Settings } from "../../../native";
import { guardView } from "../../../flows/screenFlow";
import { useScreenFlow } from "../../../flows/useScreenFlow";
import { reportFailure } from "../../../lib/reportFailure";
import { saveClientSettings } from "../../../stores/clientSettings";
import { BusyOverlay } from "../../../widgets/BusyOverlay";
import { Button } from "../../../widgets/Button";
import { GearIcon } from "../../../widgets/icons";
import { buildEvents, type BuildEvents } from "../progress/buildEvents";
import { GameConsole } from "../progress/GameConsole";
import { ProgressColumn } from "../progress/ProgressColumn";
import { idleProgress, progressTexts, type ProgressTexts } from "../progress/progressTexts";
import { InstallDialog } from "./InstallDialog";
import { chooseInstallFolder, enterMain, mainDeps, pausePlay, type MainEntryView } from "./mainFlows";
import { playDeps, runPlayFlow, setPlayState, type PlayView } from "./playFlow";
import { playPages } from "./playPages";
import { PlayButton } from "./PlayButton";
import { ServerPanel } from "./ServerPanel";
import { serverKey, type ServerEntry } from "./servers";
import "./MainPage.css";

type Props = {
  /** Opens the settings page for the build shown. */
  onOpenSettings: (buildId: string) => void;
};

/** Shown instead of the build when none is selected or the selected one cannot be shown. */
export const NO_BUILD_TEXT = "Сборка не выбрана или недоступна. Выберите сборку в библиотеке.";

/** Page "main": the selected build, its servers, the play button, the download's progress and the game console. */
export function MainPage({ onOpenSettings }: Props) {
  const [build, setBuild] = useState<Output | null>(null);
  const [noBuild, setNoBuild] = useState(false);
  // The page's settings record for the build; the play flow reads it when it needs it.
  const settings = useRef<Settings | null>(null);
  const [autoUpdate, setAutoUpdate] = useState(false);
  const [requiredSize, setRequiredSize] = useState(0);
  const [freeSpace, setFreeSpace] = useState(0);
  const [installPath, setInstallPath] = useState("");
  const [entries, setEntries] = useState<ServerEntry[]>([]);
  const [selected, setSelected] = useState<ServerEntry | undefined>(undefined);
  const selectedNow = useRef<ServerEntry | undefined>(undefined);
  const [playState, setPlayStateShown] = useState<PlayState | null>(null);
  const [held, setHeld] = useState(false);
  const [checking, setChecking] = useState(false);
  const [dialogOpen, setDialogOpen] = useState(false);
  const [consoleOpen, setConsoleOpen] = useState(false);
  const consoleShown = useRef(false);
  // Lines are collected even while the console is closed; it renders them when open.
  const lines = useRef<string[]>([]);
  const [, setLinesShown] = useState(0);
  const [progress, setProgress] = useState<ProgressTexts>(idleProgress);
  const events = useRef<BuildEvents | null>(null);
  // Saves run one after another, so an older record never lands after a newer one.
  const saves = useRef<Promise<void>>(Promise.resolve());

  const pageView = useMemo<PlayView>(() => {
    const redrawConsole = () => {
      if (consoleShown.current) setLinesShown((count) => count + 1);
    };
    return {
      showPlayState: setPlayStateShown,
      holdButton: setHeld,
      setBusy: setChecking,
      openInstallDialog: () => setDialogOpen(true),
      openConsole: () => {
        lines.current = [];
        consoleShown.current = true;
        setConsoleOpen(true);
        redrawConsole();
      },
      addConsoleLine: (line) => {
        lines.current.push(line);
        redrawConsole();
      },
      watchProgress: () => events.current?.followProgress(),
      settings: () => {
        if (!settings.current) throw new Error("no build is shown");
        return settings.current;
      },
      selectedServer: () => (selectedNow.current ? serverKey(selectedNow.current.clientInfo) : null),
    };
  }, []);

  const select = (entry: ServerEntry | undefined) => {
    selectedNow.current = entry;
    setSelected(entry);
  };

  const start = useScreenFlow("Main page", (signal) => {
    const view = guardView<MainEntryView>(
      {
        showNoBuild: () => setNoBuild(true),
        showBuild: (output, record) => {
          settings.current = record;
          setBuild(output);
        },
        showAutoUpdate: setAutoUpdate,
        showRequiredSize: setRequiredSize,
        showFreeSpace: setFreeSpace,
        showInstallPath: setInstallPath,
        showPlayState: setPlayStateShown,
        showServers: (list, chosen) => {
          setEntries(list);
          select(chosen);
        },
        follow: (buildId) => {
          const followed = buildEvents(buildId, (payload) => setProgress(progressTexts(payload)), pageView.addConsoleLine);
          events.current = followed;
          followed.followOutput();
          followed.followProgress();
          const detach = playPages.attach(buildId, pageView);
          signal.addEventListener(
            "abort",
            () => {
              followed.release();
              detach();
            },
            { once: true },
          );
        },
      },
      signal,
    );
    return enterMain(mainDeps, view);
  });

  const play = (buildId: string, force: boolean) => {
    const view = playPages.viewFor(buildId, pageView);
    // Held at once: until the flow starts, a second press must not pause what has not begun.
    view.holdButton(true);
    playPages.run(buildId, async () => {
      if (!force) await setPlayState(playDeps, view, buildId, PlayState.UPDATE);
      await runPlayFlow(playDeps, view, buildId, force);
    });
  };

  const press = () => {
    if (!build || !settings.current) return;
    if (playState === PlayState.UPDATE) {
      void pausePlay(mainDeps, playPages.viewFor(build.id, pageView), build.id).catch(reportFailure("Pausing the download"));
    } else if (playState === PlayState.PLAY || playState === PlayState.INSTALL) {
      play(build.id, false);
    }
  };

  const changeAutoUpdate = (buildId: string, on: boolean) => {
    const current = settings.current;
    if (!current) return;
    const next = { ...current, network: { ...current.network, auto_update: on } };
    settings.current = next;
    setAutoUpdate(on);
    saves.current = saves.current.then(() => saveClientSettings(mainDeps, buildId, next)).catch(reportFailure("Storing the build's settings"));
  };

  const pickFolder = (buildId: string) =>
    start((signal) =>
      chooseInstallFolder(
        mainDeps,
        guardView(
          {
            showSettings: (record: Settings) => {
              settings.current = record;
            },
            showFreeSpace: setFreeSpace,
            showInstallPath: setInstallPath,
          },
          signal,
        ),
        buildId,
      ),
    );

  const copyLines = () => void writeClipboard(lines.current.join("\n")).catch(reportFailure("Copying the game's lines"));
  const closeConsole = () => {
    consoleShown.current = false;
    setConsoleOpen(false);
  };

  return (
    <div className="main-page" data-page="main" data-build={build?.id ?? ""}>
      {noBuild && (
        <p className="main-page__empty" data-empty="">
          {NO_BUILD_TEXT}
        </p>
      )}
      {build && (
        <>
          <div className="main-page__banner">
            <div className="main-page__top">
              <h1 className="main-page__title">{build.title}</h1>
              <ServerPanel entries={entries} selected={selected} onSelect={select} />
            </div>
            <div className="main-page__bottom">
              <p className="main-page__description">{build.description}</p>
              <Button variant="bare" className="main-page__settings" onClick={() => onOpenSettings(build.id)}>
                <GearIcon size={21} />
                Настройки
              </Button>
            </div>
          </div>
          <div className="main-page__actions">
            <PlayButton state={playState} disabled={held || !selected} onPress={press} />
            <ProgressColumn texts={progress} />
          </div>
          <InstallDialog
            open={dialogOpen}
            installPath={installPath}
            requiredSize={requiredSize}
            freeSpace={freeSpace}
            autoUpdate={autoUpdate}
            onPickFolder={() => pickFolder(build.id)}
            onAutoUpdate={(on) => changeAutoUpdate(build.id, on)}
            onCancel={() => {
              setDialogOpen(false);
              void setPlayState(playDeps, playPages.viewFor(build.id, pageView), build.id, PlayState.INSTALL);
            }}
            onInstall={() => {
              setDialogOpen(false);
              play(build.id, true);
            }}
            onDismiss={() => setDialogOpen(false)}
          />
        </>
      )}
      <GameConsole open={consoleOpen} lines={lines.current} onCopy={copyLines} onClose={closeConsole} />
      <BusyOverlay open={(!build && !noBuild) || checking} />
    </div>
  );
}
