#pragma once
// The page's side of the bridge, injected before any script of the page runs. It is the only
// thing the page sees of the native side: window.__quillstone.invoke and .listen. One script for
// every shell: messages leave through the host's channel (WebKit's message handler on Linux,
// WebView2's chrome.webview on Windows), always as JSON text.

namespace quill::shell {

inline constexpr const char* kBridgeScript = R"JS((() => {
  if (window.__quillstone) return;
  const pending = new Map();
  const listeners = new Map();
  let nextId = 1;
  const channel = window.chrome?.webview ?? window.webkit?.messageHandlers?.quillstone;
  const post = (message) => channel.postMessage(JSON.stringify(message));
  Object.defineProperty(window, '__quillstone_native', {
    value: Object.freeze({
      resolve(id, ok, value) {
        const call = pending.get(id);
        if (!call) return;
        pending.delete(id);
        if (ok) call.resolve(value); else call.reject(value);
      },
      event(name, payload) {
        const handlers = listeners.get(name);
        if (!handlers) return;
        for (const handler of [...handlers]) {
          try { handler(payload); } catch (error) { console.error(error); }
        }
      },
    }),
  });
  Object.defineProperty(window, '__quillstone', {
    value: Object.freeze({
      invoke(command, args) {
        return new Promise((resolve, reject) => {
          const id = nextId++;
          pending.set(id, { resolve, reject });
          try {
            post({ kind: 'invoke', id, command: String(command), args: JSON.stringify(args ?? {}) });
          } catch (error) {
            pending.delete(id);
            reject(String(error));
          }
        });
      },
      listen(name, handler) {
        const key = String(name);
        if (!listeners.has(key)) listeners.set(key, new Set());
        listeners.get(key).add(handler);
        return () => { listeners.get(key)?.delete(handler); };
      },
    }),
  });
  post({ kind: 'ready' });
})();)JS";

}  // namespace quill::shell
