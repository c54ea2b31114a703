// What the library page reads and stores.
import type { Output } from "../../../native";
import { whileBusy } from "../../../flows/screenFlow";
import { reportFailure } from "../../../lib/reportFailure";
import type { Stores } from "../../../stores/storedValues";

export type LibraryView = {
  setBusy(busy: boolean): void;
  showBuilds(outputs: Output[], selectedId: string): void;
  /** The choice is stored: the screen shows the main page. */
  showMain(): void;
};

export async function enterLibrary(stores: Stores, view: LibraryView): Promise<void> {
  await whileBusy(view.setBusy, async () => {
    const outputs = await stores.readSession("outputs");
    const selected = await stores.read("selected_client");
    view.showBuilds(outputs, selected);
  });
}

/** Makes the build the selected one and returns to the main page; the game does not start. */
export async function chooseBuild(stores: Stores, view: LibraryView, buildId: string): Promise<void> {
  try {
    await stores.write("selected_client", buildId);
    await stores.write("last_page", "main");
  } catch (reason) {
    // The player still gets the main page, showing whatever is stored.
    reportFailure("Storing the chosen build")(reason);
  }
  view.showMain();
}
