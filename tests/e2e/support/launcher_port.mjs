// The launcher is sealed with the development port; run.sh starts and stops the reference server
// there around the two groups of cases.
import { connect } from "node:net";

export const LAUNCHER_PORT = Number(process.env.QUILL_E2E_LAUNCHER_PORT || 47801);

export function launcherPortAccepts() {
  return new Promise((resolve) => {
    const socket = connect({ host: "127.0.0.1", port: LAUNCHER_PORT });
    socket.once("connect", () => {
      socket.destroy();
      resolve(true);
    });
    socket.once("error", () => resolve(false));
  });
}
