import { SvgIcon, type IconProps } from "./SvgIcon";

const line = { fill: "none", stroke: "currentColor", strokeWidth: 1.5, strokeLinecap: "square" } as const;

export const MinimizeIcon = (props: IconProps) => (
  <SvgIcon viewWidth={16} viewHeight={16} {...props}>
    <path d="M3 8.5h10" {...line} />
  </SvgIcon>
);

export const MaximizeIcon = (props: IconProps) => (
  <SvgIcon viewWidth={16} viewHeight={16} {...props}>
    <rect x="3.25" y="3.25" width="9.5" height="9.5" {...line} />
  </SvgIcon>
);

export const CloseIcon = (props: IconProps) => (
  <SvgIcon viewWidth={16} viewHeight={16} {...props}>
    <path d="M3.5 3.5l9 9M12.5 3.5l-9 9" {...line} />
  </SvgIcon>
);
