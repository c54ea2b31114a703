import { Suspense, useMemo, useRef, useState } from "react";
import { openWebsite, PlayState, writeClipboard, type Output, type Settings } from "../../../native";
import { useLauncherRuntime } from "../../../app/launcherRuntime";
import { guardView } from "../../../flows/screenFlow";
import { useScreenFlow } from "../../../flows/useScreenFlow";
import { reportFailure } from "../../../lib/reportFailure";
import { deferred, useShared } from "../../../lib/useShared";
import { saveClientSettings } from "../../../stores/clientSettings";
import { BusyOverlay } from "../../../widgets/BusyOverlay";
import { Button } from "../../../widgets/Button";
import { ErrorBanner } from "../../../widgets/ErrorBanner";
import { GearIcon } from "../../../widgets/icons";
import { buildEvents, type BuildEvents } from "../progress/buildEvents";
import { createConsoleLines } from "../progress/consoleLines";
import { gameConsolePart } from "../../../app/parts";
import { ProgressColumn } from "../progress/ProgressColumn";
import { idleProgress, progressTexts, type ProgressTexts } from "../progress/progressTexts";
import { InstallDialog } from "./InstallDialog";
import { chooseInstallFolder, enterMain, mainDeps, pausePlay, type MainEntryView, type NoBuild } from "./mainFlows";
import { playDeps, runPlayFlow, setPlayState, type PlayView } from "./playFlow";
import { PlayButton } from "./PlayButton";
import { ServerPanel } from "./ServerPanel";
import { serverKey, type ServerEntry } from "./servers";
import "./MainPage.css";

const GameConsole = gameConsolePart.Component;

type Props = {
  /** Opens the settings page for the build shown. */
  onOpenSettings: (buildId: string) => void;
};

/** Shown instead of the build when none is selected or the selected one cannot be shown. */
export const NO_BUILD_TEXT = "Сборка не выбрана или недоступна. Выберите сборку в библиотеке.";
/** The same for a player without the library: the website is where they can go. */
export const NO_BUILD_NO_LIBRARY_TEXT =
  "Для вашей учетной записи нет доступной сборки. Узнать, как получить доступ к игре, можно на сайте.";
/** Beside the play button of a build that lists no game server. */
export const NO_SERVERS_NOTE = "У сборки нет серверов: её можно установить и обновить, но не запустить.";

function NoBuildText({ why }: { why: NoBuild }) {
  return (
    <div className="main-page__empty" data-empty="">
      {why.failure !== null && <ErrorBanner message={why.failure} />}
      <p>{why.libAccess ? NO_BUILD_TEXT : NO_BUILD_NO_LIBRARY_TEXT}</p>
      {!why.libAccess && (
        <Button variant="secondary" className="main-page__website" onClick={() => void openWebsite().catch(reportFailure("Opening the website"))}>
          Открыть сайт
        </Button>
      )}
    </div>
  );
}

/** Page "main": the selected build, its servers, the play button, the download's progress and the game console. */
export function MainPage({ onOpenSettings }: Props) {
  const { plays, settingsSaves } = useLauncherRuntime();
  const [build, setBuild] = useState<Output | null>(null);
  const [noBuild, setNoBuild] = useState<NoBuild | null>(null);
  // The page's settings record for the build; the play flow reads it when it needs it.
  const settings = useShared<Settings | null>(null);
  const [requiredSize, setRequiredSize] = useState(0);
  const [freeSpace, setFreeSpace] = useState(0);
  const [installPath, setInstallPath] = useState("");
  const [entries, setEntries] = useState<ServerEntry[]>([]);
  const selected = useShared<ServerEntry | undefined>(undefined);
  // Resolves once the game servers have answered: a launch waits for the default server.
  const [serversKnown] = useState(deferred);
  const [playState, setPlayStateShown] = useState<PlayState | null>(null);
  const [held, setHeld] = useState(false);
  const [checking, setChecking] = useState(false);
  const [dialogOpen, setDialogOpen] = useState(false);
  const [consoleOpen, setConsoleOpen] = useState(false);
  // The console's script is fetched when it first opens; it stays mounted after.
  const [consoleUsed, setConsoleUsed] = useState(false);
  // Collected even while the console is closed; the console follows them when open.
  const [lines] = useState(() => createConsoleLines());
  const [notice, setNotice] = useState<string | null>(null);
  const [progress, setProgress] = useState<ProgressTexts>(idleProgress);
  const events = useRef<BuildEvents | null>(null);

  const pageView = useMemo<PlayView>(
    () => ({
      showPlayState: setPlayStateShown,
      holdButton: setHeld,
      setBusy: setChecking,
      openInstallDialog: () => setDialogOpen(true),
      openConsole: () => {
        lines.clear();
        setConsoleOpen(true);
        setConsoleUsed(true);
      },
      addConsoleLine: (line) => lines.add(line),
      watchProgress: () => events.current?.followProgress(),
      showNotice: setNotice,
      settings: async () => {
        const record = settings.get();
        if (!record) throw new Error("no build is shown");
        return record;
      },
      selectedServer: async () => {
        await serversKnown.promise;
        const entry = selected.get();
        return entry ? serverKey(entry.clientInfo) : null;
      },
    }),
    [lines, settings, selected, serversKnown],
  );

  const start = useScreenFlow("Main page", (signal) => {
    const view: MainEntryView = {
      ...guardView(
        {
          showNoBuild: setNoBuild,
          showBuild: (output: Output, record: Settings) => {
            settings.set(record);
            setBuild(output);
          },
          showRequiredSize: setRequiredSize,
          showFreeSpace: setFreeSpace,
          showInstallPath: setInstallPath,
          showPlayState: setPlayStateShown,
          follow: (buildId: string) => {
            const followed = buildEvents(buildId, (payload) => setProgress(progressTexts(payload)), pageView.addConsoleLine);
            events.current = followed;
            followed.followOutput();
            followed.followProgress();
            const detach = plays.attach(buildId, pageView);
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
      ),
      // Kept after the page is left: a flow started here may still launch on the default server.
      showServers: (list, chosen) => {
        setEntries(list);
        selected.set(chosen);
      },
      serversSettled: serversKnown.resolve,
    };
    return enterMain(mainDeps, view);
  });

  const play = (buildId: string, force: boolean) => {
    const view = plays.viewFor(buildId, pageView);
    // Held at once: until the flow starts, a second press must not pause what has not begun.
    view.holdButton(true);
    plays.run(buildId, async (run) => {
      if (!force) await setPlayState(playDeps, view, buildId, PlayState.UPDATE);
      await runPlayFlow(playDeps, view, buildId, force, run);
    });
  };

  const record = settings.get();
  const press = () => {
    if (!build || !record) return;
    if (playState === PlayState.UPDATE) {
      plays.markPaused(build.id);
      void pausePlay(mainDeps, plays.viewFor(build.id, pageView), build.id).catch(reportFailure("Pausing the download"));
    } else if (playState === PlayState.PLAY || playState === PlayState.INSTALL) {
      play(build.id, false);
    }
  };

  const changeAutoUpdate = (buildId: string, on: boolean) => {
    const current = settings.get();
    if (!current) return;
    const next = { ...current, network: { ...current.network, auto_update: on } };
    settings.set(next);
    settingsSaves.run(() => saveClientSettings(mainDeps, buildId, next)).catch(reportFailure("Storing the build's settings"));
  };

  const pickFolder = (buildId: string) =>
    start((signal) =>
      chooseInstallFolder(
        mainDeps,
        guardView(
          {
            showSettings: (next: Settings) => settings.set(next),
            showFreeSpace: setFreeSpace,
            showInstallPath: setInstallPath,
          },
          signal,
        ),
        buildId,
        settingsSaves,
      ),
    );

  const copyLines = () => void writeClipboard(lines.all().join("\n")).catch(reportFailure("Copying the game's lines"));
  const chosen = selected.get();
  const noServers = build !== null && build.client_servers.length === 0;
  // Installing, updating and pausing need no game server; starting the game waits for one.
  const waitingForServer = !chosen && !noServers && playState === PlayState.PLAY;

  return (
    <div className="main-page" data-page="main" data-build={build?.id ?? ""}>
      {noBuild && <NoBuildText why={noBuild} />}
      {build && (
        <>
          <div className="main-page__banner">
            <div className="main-page__top">
              <h1 className="main-page__title">{build.title}</h1>
              <ServerPanel entries={entries} selected={chosen} noServers={noServers} onSelect={selected.set} />
            </div>
            <div className="main-page__bottom">
              <p className="main-page__description">{build.description}</p>
              <Button variant="bare" className="main-page__settings" onClick={() => onOpenSettings(build.id)}>
                <GearIcon size={21} />
                Настройки
              </Button>
            </div>
          </div>
          {notice !== null && (
            <div className="main-page__notice" data-play-notice="">
              <ErrorBanner message={notice} />
            </div>
          )}
          <div className="main-page__actions">
            <div className="main-page__play">
              <PlayButton state={playState} disabled={held || waitingForServer} onPress={press} />
              {noServers && (
                <p className="main-page__note" data-play-note="">
                  {NO_SERVERS_NOTE}
                </p>
              )}
            </div>
            <ProgressColumn texts={progress} />
          </div>
          <InstallDialog
            open={dialogOpen}
            installPath={installPath}
            requiredSize={requiredSize}
            freeSpace={freeSpace}
            autoUpdate={record?.network.auto_update ?? false}
            onPickFolder={() => pickFolder(build.id)}
            onAutoUpdate={(on) => changeAutoUpdate(build.id, on)}
            onCancel={() => {
              setDialogOpen(false);
              void setPlayState(playDeps, plays.viewFor(build.id, pageView), build.id, PlayState.INSTALL);
            }}
            onInstall={() => {
              setDialogOpen(false);
              play(build.id, true);
            }}
            onDismiss={() => setDialogOpen(false)}
          />
        </>
      )}
      {(consoleOpen || consoleUsed) && (
        <Suspense fallback={null}>
          <GameConsole open={consoleOpen} lines={lines} onCopy={copyLines} onClose={() => setConsoleOpen(false)} />
        </Suspense>
      )}
      <BusyOverlay open={(!build && !noBuild) || checking} />
    </div>
  );
}
