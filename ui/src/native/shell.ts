// Window and desktop facilities of the shell, reached through the same
// bridge under reserved names.
import { invokeBridge } from "./bridge";

export const minimizeWindow = async (): Promise<void> => {
  await invokeBridge("shell:minimize", {});
};

/** Maximizes the window, or restores it when it is maximized. */
export const toggleMaximizeWindow = async (): Promise<void> => {
  await invokeBridge("shell:toggle_maximize", {});
};

/** Closes the window, which ends the launcher. */
export const closeWindow = async (): Promise<void> => {
  await invokeBridge("shell:close", {});
};

/** Lets the system move the window with the pointer; call on the primary button's mousedown. */
export const startWindowDrag = async (): Promise<void> => {
  await invokeBridge("shell:start_drag", {});
};

export const isAutostartEnabled = async (): Promise<boolean> => (await invokeBridge("shell:autostart_is_enabled", {})) === true;

export const enableAutostart = async (): Promise<void> => {
  await invokeBridge("shell:autostart_enable", {});
};

export const disableAutostart = async (): Promise<void> => {
  await invokeBridge("shell:autostart_disable", {});
};

/** Lets the player choose one folder; null when the dialog was cancelled. */
export const pickFolder = async (): Promise<string | null> => {
  const picked = await invokeBridge("shell:pick_folder", {});
  return typeof picked === "string" ? picked : null;
};

export const writeClipboard = async (text: string): Promise<void> => {
  await invokeBridge("shell:clipboard_write", { text });
};
