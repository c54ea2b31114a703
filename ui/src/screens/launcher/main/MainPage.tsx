import { useRef, useState } from "react";
import { openWebsite, PlayState, type Output, type Settings } from "../../../native";
import { useLauncherRuntime } from "../../../app/launcherRuntime";
import { guardView } from "../../../flows/screenFlow";
import { useScreenFlow } from "../../../flows/useScreenFlow";
import { deferred } from "../../../lib/deferred";
import { reportFailure } from "../../../lib/reportFailure";
import { useShared } from "../../../lib/useShared";
import { BusyOverlay } from "../../../widgets/BusyOverlay";
import { Button } from "../../../widgets/Button";
import { ErrorBanner } from "../../../widgets/ErrorBanner";
import { GearIcon } from "../../../widgets/icons";
import { buildEvents, type BuildEvents } from "../progress/buildEvents";
import { GameConsoleLayer, useGameConsole } from "../progress/GameConsoleLayer";
import { ProgressColumn } from "../progress/ProgressColumn";
import { idleProgress, progressTexts, type ProgressTexts } from "../progress/progressTexts";
import { InstallDialog } from "./InstallDialog";
import { enterMain, mainDeps, type MainEntryView, type NoBuild } from "./mainFlows";
import { PlayButton } from "./PlayButton";
import { ServerPanel } from "./ServerPanel";
import type { ServerEntry } from "./servers";
import { useInstallFolder } from "./useInstallFolder";
import { usePlay } from "./usePlay";
import "./MainPage.css";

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
  const { plays, settings: buildSettings } = useLauncherRuntime();
  const [build, setBuild] = useState<Output | null>(null);
  const [noBuild, setNoBuild] = useState<NoBuild | null>(null);
  const [storeNotice, setStoreNotice] = useState<string | null>(null);
  // The page's settings record for the build; the play flow reads it when it needs it.
  const settings = useShared<Settings | null>(null);
  const [entries, setEntries] = useState<ServerEntry[]>([]);
  const selected = useShared<ServerEntry | undefined>(undefined);
  const [serversKnown] = useState(deferred);
  const [progress, setProgress] = useState<ProgressTexts>(idleProgress);
  const events = useRef<BuildEvents | null>(null);
  const gameConsole = useGameConsole();
  const folder = useInstallFolder(settings);
  const play = usePlay({ settings, selected, serversKnown, gameConsole, events });

  useScreenFlow("Main page", (signal) => {
    const view: MainEntryView = {
      ...guardView(
        {
          showNoBuild: setNoBuild,
          showBuild: (output: Output, record: Settings) => {
            settings.set(record);
            setBuild(output);
          },
          showRequiredSize: folder.showRequiredSize,
          showFreeSpace: folder.showFreeSpace,
          showInstallPath: folder.showInstallPath,
          showPlayState: play.showPlayState,
          showStoreNotice: setStoreNotice,
          follow: (buildId: string) => {
            const followed = buildEvents(buildId, (payload) => setProgress(progressTexts(payload)), play.pageView.addConsoleLine);
            events.current = followed;
            followed.followOutput();
            followed.followProgress();
            const detach = plays.attach(buildId, play.pageView);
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
    return enterMain(mainDeps, view, buildSettings);
  });

  const record = settings.get();
  const chosen = selected.get();
  const noServers = build !== null && build.client_servers.length === 0;
  // Installing, updating and pausing need no game server; starting the game waits for one.
  const waitingForServer = !chosen && !noServers && play.playState === PlayState.PLAY;

  return (
    <div className="main-page" data-page="main" data-build={build?.id ?? ""}>
      {storeNotice !== null && (
        <div className="main-page__notice" data-store-notice="">
          <ErrorBanner notice message={storeNotice} />
        </div>
      )}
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
          {play.notice !== null && (
            <div className="main-page__notice" data-play-notice="">
              <ErrorBanner message={play.notice.text} notice={!play.notice.failure} />
            </div>
          )}
          <div className="main-page__actions">
            <div className="main-page__play">
              <PlayButton state={play.playState} disabled={play.held || waitingForServer} onPress={() => play.press(build.id)} />
              {noServers && (
                <p className="main-page__note" data-play-note="">
                  {NO_SERVERS_NOTE}
                </p>
              )}
            </div>
            <ProgressColumn texts={progress} />
          </div>
          <InstallDialog
            open={play.dialogOpen}
            installPath={folder.installPath}
            requiredSize={folder.requiredSize}
            freeSpace={folder.freeSpace}
            autoUpdate={record?.network.auto_update ?? false}
            onPickFolder={() => folder.pickFolder(build.id)}
            onAutoUpdate={(on) => folder.setAutoUpdate(build.id, on)}
            onCancel={() => play.cancelInstall(build.id)}
            onInstall={() => play.install(build.id)}
            onDismiss={play.dismissDialog}
          />
        </>
      )}
      <GameConsoleLayer state={gameConsole} />
      <BusyOverlay open={(!build && !noBuild) || play.checking} />
    </div>
  );
}
