import logoUrl from "../assets/logo.svg";

type Props = { className?: string };

/** The product logo at its usual 210 by 168 px. */
export function Logo({ className }: Props) {
  return <img src={logoUrl} width={210} height={168} alt="Quillstone" draggable={false} className={className} />;
}
