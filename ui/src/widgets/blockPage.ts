// Makes everything on the page except the given layer inert, so neither
// pointer nor keyboard reaches it. Layers may nest; the page stays blocked
// until the last one lets go. What carries `data-stays-live` (the title bar)
// is never blocked: the window can always be minimised, moved and closed.

const blockedBy = new Map<Element, Set<Element>>();

export function blockPageExcept(layer: Element): () => void {
  const body = layer.ownerDocument.body;
  for (const child of Array.from(body.children)) {
    if (child === layer || child.hasAttribute("data-stays-live")) continue;
    const holders = blockedBy.get(child) ?? new Set<Element>();
    holders.add(layer);
    blockedBy.set(child, holders);
    child.setAttribute("inert", "");
  }
  return () => {
    for (const [element, holders] of blockedBy) {
      holders.delete(layer);
      if (holders.size > 0) continue;
      blockedBy.delete(element);
      element.removeAttribute("inert");
    }
  };
}
