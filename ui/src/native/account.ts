// Sign-in, session resume and sign-out with the launcher server.
import { callCommand } from "./call";
import type { PlayerProfile } from "./catalogue";

export function tryAuthorize(username: string, password: string): Promise<PlayerProfile> {
  return callCommand("try_authorize", { username, password });
}

/** Signs in again with a refresh token saved from an earlier profile. */
export function tryRefresh(refreshToken: string): Promise<PlayerProfile> {
  return callCommand("try_refresh", { token: refreshToken });
}

/** Ends the server-side sign-in of the given access token. */
export function tryLogout(accessToken: string): Promise<boolean> {
  return callCommand("try_logout", { token: accessToken });
}
