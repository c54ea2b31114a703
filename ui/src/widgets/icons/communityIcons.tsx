// Simplified community marks, drawn for this launcher.
import { SvgIcon, type IconProps } from "./SvgIcon";

export const DiscordIcon = (props: IconProps) => (
  <SvgIcon {...props}>
    <path
      d="M6.2 6.6C8 5.7 9.6 5.3 10.8 5.2l.5 1.1h1.4l.5-1.1c1.2.1 2.8.5 4.6 1.4 1.7 2.8 2.5 5.8 2.3 9.2-1.6 1.3-3.3 2.1-5 2.5l-.9-1.5c.7-.3 1.3-.6 1.9-1-3.4 1.5-7.8 1.5-11.2 0 .6.4 1.2.7 1.9 1l-.9 1.5c-1.7-.4-3.4-1.2-5-2.5-.2-3.4.6-6.4 2.3-9.2z"
      fill="currentColor"
    />
    <circle cx="9.2" cy="12.4" r="1.5" fill="#151515" />
    <circle cx="14.8" cy="12.4" r="1.5" fill="#151515" />
  </SvgIcon>
);

export const YouTubeIcon = (props: IconProps) => (
  <SvgIcon {...props}>
    <rect x="2" y="5.5" width="20" height="13" rx="4" fill="currentColor" />
    <path d="M10 9.2v5.6l5-2.8z" fill="#151515" />
  </SvgIcon>
);

export const VkIcon = (props: IconProps) => (
  <SvgIcon {...props}>
    <rect x="2" y="2" width="20" height="20" rx="6" fill="currentColor" />
    <path
      d="M6 9l2.3 6L10.6 9M13.2 8.5v7M13.2 12.3l3.3-3.3M14.4 11.2l2.6 4.3"
      fill="none"
      stroke="#151515"
      strokeWidth="1.8"
      strokeLinecap="round"
      strokeLinejoin="round"
    />
  </SvgIcon>
);

export const GlobeIcon = (props: IconProps) => (
  <SvgIcon {...props}>
    <g fill="none" stroke="currentColor" strokeWidth="1.7">
      <circle cx="12" cy="12" r="9.2" />
      <ellipse cx="12" cy="12" rx="4.2" ry="9.2" />
      <path d="M3 12h18M4.5 7.2h15M4.5 16.8h15" />
    </g>
  </SvgIcon>
);
