import { SvgIcon, type IconProps } from "./SvgIcon";

const stroke = { fill: "none", stroke: "currentColor", strokeWidth: 1.8, strokeLinecap: "round", strokeLinejoin: "round" } as const;

/** The product's monogram: a Q cut from a stone. */
export const MonogramIcon = (props: IconProps) => (
  <SvgIcon {...props}>
    <path d="M12 2.5l8.2 4.7v9.6L12 21.5l-8.2-4.7V7.2z" {...stroke} />
    <circle cx="12" cy="11.6" r="3.6" {...stroke} />
    <path d="M13.8 14.2l2.6 3" {...stroke} />
  </SvgIcon>
);

export const BooksIcon = (props: IconProps) => (
  <SvgIcon {...props}>
    <rect x="3" y="4" width="4.2" height="16" {...stroke} />
    <rect x="8.8" y="6.5" width="4.2" height="13.5" {...stroke} />
    <path d="M14.6 7.6l3.9-1.2 3.4 12.8-3.9 1.1z" {...stroke} />
    <path d="M3 8h4.2M8.8 10h4.2" {...stroke} />
  </SvgIcon>
);

export const NewspaperIcon = (props: IconProps) => (
  <SvgIcon {...props}>
    <path d="M5 4.5h14v15H6.5A1.5 1.5 0 0 1 5 18z" {...stroke} />
    <path d="M5 8.5H3v9.5a1.5 1.5 0 0 0 3 0" {...stroke} />
    <path d="M8.5 8h7M8.5 11.5h7M8.5 15h4" {...stroke} />
  </SvgIcon>
);

export const AvatarIcon = (props: IconProps) => (
  <SvgIcon {...props}>
    <circle cx="12" cy="8.5" r="4" {...stroke} />
    <path d="M4 20.5c1.1-3.9 4.2-6 8-6s6.9 2.1 8 6" {...stroke} />
  </SvgIcon>
);

/** Points down; rotate it for other directions. */
export const ChevronIcon = (props: IconProps) => (
  <SvgIcon {...props}>
    <path d="M6 9.5l6 6 6-6" {...stroke} />
  </SvgIcon>
);

export const GearIcon = (props: IconProps) => (
  <SvgIcon {...props}>
    <path
      d="M19.32 9.97L21.89 10.49L21.89 13.51L19.32 14.03L18.61 15.75L20.06 17.93L17.93 20.06L15.75 18.61L14.03 19.32L13.51 21.89L10.49 21.89L9.97 19.32L8.25 18.61L6.07 20.06L3.94 17.93L5.39 15.75L4.68 14.03L2.11 13.51L2.11 10.49L4.68 9.97L5.39 8.25L3.94 6.07L6.07 3.94L8.25 5.39L9.97 4.68L10.49 2.11L13.51 2.11L14.03 4.68L15.75 5.39L17.93 3.94L20.06 6.07L18.61 8.25Z"
      {...stroke}
      strokeWidth={1.5}
    />
    <circle cx="12" cy="12" r="3.2" {...stroke} />
  </SvgIcon>
);
