import { useState } from "react";
import type { Output } from "../../../native";
import { useScreenFlow } from "../../../flows/useScreenFlow";
import { guardView } from "../../../flows/screenFlow";
import { stores } from "../../../stores/storedValues";
import { Button } from "../../../widgets/Button";
import { GearIcon } from "../../../widgets/icons";
import "./MainPage.css";

type Props = {
  /** Opens the settings page for the build shown. */
  onOpenSettings: (buildId: string) => void;
};

/**
 * The build selected, or the first one offered when none (or one no longer
 * offered) is selected.
 */
async function shownBuild(): Promise<Output | null> {
  const selected = await stores.read("selected_client");
  const outputs = await stores.readSession("outputs");
  return outputs.find((output) => output.id === selected) ?? outputs[0] ?? null;
}

/** Page "main" for now: the selected build's title and its settings button; the play button comes later. */
export function MainPage({ onOpenSettings }: Props) {
  const [build, setBuild] = useState<Output | null>(null);

  useScreenFlow("Main page", async (signal) => {
    const view = guardView({ show: (output: Output | null) => setBuild(output) }, signal);
    view.show(await shownBuild());
  });

  return (
    <div className="main-page" data-page="main" data-build={build?.id ?? ""}>
      {build && (
        <div className="main-page__banner">
          <h1 className="main-page__title">{build.title}</h1>
          <Button variant="bare" className="main-page__settings" onClick={() => onOpenSettings(build.id)}>
            <GearIcon size={21} />
            Настройки
          </Button>
        </div>
      )}
    </div>
  );
}
