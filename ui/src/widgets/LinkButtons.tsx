import type { ComponentType } from "react";
import { openDiscord, openVk, openWebsite, openYtube } from "../native";
import { reportFailure } from "../lib/reportFailure";
import { Button } from "./Button";
import { DiscordIcon, GlobeIcon, VkIcon, YouTubeIcon, type IconProps } from "./icons";
import "./LinkButtons.css";

type Link = { label: string; Icon: ComponentType<IconProps>; open: () => Promise<void> };

const links: readonly Link[] = [
  { label: "Discord", Icon: DiscordIcon, open: openDiscord },
  { label: "YouTube", Icon: YouTubeIcon, open: openYtube },
  { label: "VK", Icon: VkIcon, open: openVk },
  { label: "Сайт", Icon: GlobeIcon, open: openWebsite },
];

type Props = { className?: string };

/** The community links, opened in the system's browser. */
export function LinkButtons({ className }: Props) {
  return (
    <div className={className ? `link-buttons ${className}` : "link-buttons"}>
      {links.map(({ label, Icon, open }) => (
        <Button
          key={label}
          variant="bare"
          className="link-buttons__button"
          aria-label={label}
          onClick={() => void open().catch(reportFailure(`Opening the ${label} link`))}
        >
          <Icon size={20} />
        </Button>
      ))}
    </div>
  );
}
