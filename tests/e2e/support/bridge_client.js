// The page's side of the e2e bridge: window.__quillstone with the shell's contract, over fetch to
// e2e-bridge on the page's own origin. Handed to Playwright's addInitScript, so it runs before any
// script of the page and must not refer to anything outside itself.
//
//   invoke(command, args) -> Promise: the command's JSON result, or a rejection with its failure
//                            text (always a string, as from the shell)
//   listen(event, handler) -> unlisten
export function installBridge({ token }) {
  if (window.__quillstone) return;

  const post = async (path, body) => {
    let response;
    try {
      response = await fetch(path, {
        method: "POST",
        headers: { "Content-Type": "application/json", "X-Quillstone-Token": token },
        body: JSON.stringify(body),
        cache: "no-store",
      });
    } catch (error) {
      throw `e2e bridge: ${path} unreachable: ${String(error)}`;
    }
    if (!response.ok) throw `e2e bridge: ${path} answered HTTP ${response.status}: ${await response.text()}`;
    return response.json();
  };

  const listeners = new Map();
  const deliver = (name, payload) => {
    for (const handler of [...(listeners.get(name) ?? [])]) {
      try {
        handler(payload);
      } catch (error) {
        console.error(error);
      }
    }
  };

  // Calls wait until the event channel knows where the log stands, so no event a call causes can
  // slip past the page.
  let cursor = null;
  const channelOpen = post("/events", { after: null }).then((batch) => {
    cursor = batch.next;
  });
  const poll = async () => {
    for (;;) {
      try {
        const batch = await post("/events", { after: cursor });
        if (batch.missed > 0) console.error(`e2e bridge: ${batch.missed} events were dropped before the page saw them`);
        cursor = batch.next;
        for (const { name, payload } of batch.events) deliver(name, payload);
      } catch (error) {
        console.error(String(error));
        await new Promise((resolve) => setTimeout(resolve, 500));
      }
    }
  };
  channelOpen.then(poll, (error) => console.error(String(error)));

  Object.defineProperty(window, "__quillstone", {
    value: Object.freeze({
      async invoke(command, args) {
        try {
          await channelOpen;
        } catch (error) {
          throw String(error);
        }
        const reply = await post("/invoke", { command: String(command), args: args ?? {} });
        if (!reply.ok) throw reply.error;
        return reply.value;
      },
      listen(name, handler) {
        const key = String(name);
        if (!listeners.has(key)) listeners.set(key, new Set());
        listeners.get(key).add(handler);
        return () => {
          listeners.get(key)?.delete(handler);
        };
      },
    }),
  });
}
