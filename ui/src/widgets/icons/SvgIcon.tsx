import type { ReactNode, SVGProps } from "react";

export type IconProps = Omit<SVGProps<SVGSVGElement>, "children"> & {
  /** Width in px; the height follows the icon's own proportions. */
  size?: number;
};

type Props = IconProps & { viewWidth?: number; viewHeight?: number; children: ReactNode };

/** Decorative inline icon; its button or label carries the accessible name. */
export function SvgIcon({ size = 16, viewWidth = 24, viewHeight = 24, children, ...rest }: Props) {
  return (
    <svg
      xmlns="http://www.w3.org/2000/svg"
      width={size}
      height={(size * viewHeight) / viewWidth}
      viewBox={`0 0 ${viewWidth} ${viewHeight}`}
      aria-hidden="true"
      focusable="false"
      {...rest}
    >
      {children}
    </svg>
  );
}
