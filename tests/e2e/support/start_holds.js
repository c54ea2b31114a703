// The start screen holds each of its statuses for 2 s before it moves on. The start-screen tests
// watch those holds in real time; every other test only needs to get past them, so its pages
// shorten a 2 s timer set while the page is at "/" (nothing else there waits 2 s).
export function shortenStartHolds(ms) {
  const setTimer = window.setTimeout.bind(window);
  window.setTimeout = (handler, delay, ...args) =>
    setTimer(handler, delay === 2000 && location.pathname === "/" ? ms : delay, ...args);
}
