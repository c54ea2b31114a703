export type { IconProps } from "./SvgIcon";
export { MinimizeIcon, MaximizeIcon, CloseIcon } from "./windowIcons";
export { CheckIcon, EyeIcon, EyeOffIcon } from "./formIcons";
export { DiscordIcon, YouTubeIcon, VkIcon, GlobeIcon } from "./communityIcons";
export { MonogramIcon, BooksIcon, NewspaperIcon, AvatarIcon, ChevronIcon, GearIcon } from "./navIcons";
