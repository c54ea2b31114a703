import { useState } from "react";
import type { Settings } from "../../../native";
import { useLauncherRuntime } from "../../../app/launcherRuntime";
import { guardView } from "../../../flows/screenFlow";
import { useScreenFlow } from "../../../flows/useScreenFlow";
import { reportFailure } from "../../../lib/reportFailure";
import type { Shared } from "../../../lib/useShared";
import { chooseInstallFolder, mainDeps } from "./mainFlows";

/** What the install dialog shows and changes: the folder, the sizes and the automatic update. */
export type InstallFolder = {
  /** Sum of the build's file sizes, bytes. */
  requiredSize: number;
  /** Free bytes where the game goes. */
  freeSpace: number;
  installPath: string;
  showRequiredSize(bytes: number): void;
  showFreeSpace(bytes: number): void;
  showInstallPath(path: string): void;
  /** "Выбор папки". */
  pickFolder(buildId: string): void;
  /** The box "Автоматическое обновление". */
  setAutoUpdate(buildId: string, on: boolean): void;
};

/** The install dialog's side of the main page; `settings` is the page's record of the build. */
export function useInstallFolder(settings: Shared<Settings | null>): InstallFolder {
  const { settings: buildSettings } = useLauncherRuntime();
  const [requiredSize, showRequiredSize] = useState(0);
  const [freeSpace, showFreeSpace] = useState(0);
  const [installPath, showInstallPath] = useState("");
  const start = useScreenFlow("Install folder");

  return {
    requiredSize,
    freeSpace,
    installPath,
    showRequiredSize,
    showFreeSpace,
    showInstallPath,
    pickFolder(buildId) {
      start((signal) =>
        chooseInstallFolder(mainDeps, guardView({ showSettings: settings.set, showFreeSpace, showInstallPath }, signal), buildId, buildSettings),
      );
    },
    setAutoUpdate(buildId, on) {
      const current = settings.get();
      if (!current) return;
      const next = { ...current, network: { ...current.network, auto_update: on } };
      settings.set(next);
      buildSettings.save(buildId, next).catch(reportFailure("Storing the build's settings"));
    },
  };
}
