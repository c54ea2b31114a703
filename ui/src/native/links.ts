// Each opens one of the configured links in the system's browser.
import { callCommand } from "./call";

type LinkCommand = "open_forgot" | "open_reg" | "open_discord" | "open_vk" | "open_website" | "open_ytube" | "open_profile";

async function openLink(command: LinkCommand): Promise<void> {
  await callCommand(command, {});
}

export const openForgot = (): Promise<void> => openLink("open_forgot");
export const openReg = (): Promise<void> => openLink("open_reg");
export const openDiscord = (): Promise<void> => openLink("open_discord");
export const openVk = (): Promise<void> => openLink("open_vk");
export const openWebsite = (): Promise<void> => openLink("open_website");
export const openYtube = (): Promise<void> => openLink("open_ytube");
export const openProfile = (): Promise<void> => openLink("open_profile");
