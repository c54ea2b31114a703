import { SvgIcon, type IconProps } from "./SvgIcon";

/** 14 by 10 at its natural size. */
export const CheckIcon = ({ size = 14, ...props }: IconProps) => (
  <SvgIcon size={size} viewWidth={14} viewHeight={10} {...props}>
    <path d="M1.5 5.2l3.6 3.3L12.5 1.5" fill="none" stroke="currentColor" strokeWidth="2.2" strokeLinecap="round" strokeLinejoin="round" />
  </SvgIcon>
);

const eyeStroke = { fill: "none", stroke: "currentColor", strokeWidth: 1.8, strokeLinecap: "round", strokeLinejoin: "round" } as const;

export const EyeIcon = (props: IconProps) => (
  <SvgIcon {...props}>
    <path d="M2 12c2.6-4.4 6-6.5 10-6.5s7.4 2.1 10 6.5c-2.6 4.4-6 6.5-10 6.5S4.6 16.4 2 12z" {...eyeStroke} />
    <circle cx="12" cy="12" r="3" {...eyeStroke} />
  </SvgIcon>
);

export const EyeOffIcon = (props: IconProps) => (
  <SvgIcon {...props}>
    <path d="M2 12c2.6-4.4 6-6.5 10-6.5s7.4 2.1 10 6.5c-2.6 4.4-6 6.5-10 6.5S4.6 16.4 2 12z" {...eyeStroke} />
    <circle cx="12" cy="12" r="3" {...eyeStroke} />
    <path d="M4 20L20 4" {...eyeStroke} />
  </SvgIcon>
);
