// The page ships on Preact's compatible runtime, and its tests must run that runtime, not React:
// the two differ where it matters (controlled fields, effects, event names).
import { render } from "@testing-library/react";
import { options } from "preact";
import * as compat from "preact/compat";
import * as React from "react";
import * as ReactDom from "react-dom";
import { describe, expect, it } from "vitest";

describe("the runtime the tests run", () => {
  it("is the one the page ships: React's names stand for Preact's compatible runtime", () => {
    expect(React.Component).toBe(compat.Component);
    expect(React.useState).toBe(compat.useState);
    expect(ReactDom.createPortal).toBe(compat.createPortal);
  });

  it("draws Testing Library's renders with Preact", () => {
    const drawn: unknown[] = [];
    const before = options.vnode;
    options.vnode = (vnode) => {
      drawn.push(vnode.type);
      before?.(vnode);
    };
    try {
      render(<output>drawn</output>);
    } finally {
      if (before) options.vnode = before;
      else delete options.vnode;
    }
    expect(drawn).toContain("output");
  });
});
