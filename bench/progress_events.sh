#!/usr/bin/env bash
# The interface's handling of a download's events: with the main page showing a build (the built
# page in Chromium against the real command layer, e2e-bridge, and the reference server), EVENTS
# (default 600: a 10-minute download sends one a second) "progress_<id>" events go through the
# bridge as fast as it takes them, in batches of BATCH (default 100), each batch followed until the
# progress column shows its last amount; then the page is left for the library and entered again,
# and LONG_EVENTS more (default 36000, ten hours' worth; 0 for another EVENTS) follow. Figures per
# event, for the first, the last and the median batch of each run:
#   - the page's main-thread time (the renderer's task time from the DevTools protocol's
#     Performance metrics over the batch, divided by its events; scripts apart): the bridge's
#     long poll, the listener, React's render and the layout together;
#   - the listener alone (timed around the handler in the page); performance.now() there steps
#     by 0.1 ms (printed), so a single event's time reads 0 and only a batch's mean means something;
#   - the time from sending to handled, and the render after a batch's last event;
#   - the ratio last/first batch (goal: about 1 or below, no growth over the run);
#   - the handlers registered for the build's event names in the page-side bridge's listener
#     table, at each step (goal: one per name while the page shows the build, none once it left).
# Then the game console: the build is installed and played with debug on, and CONSOLE_LINES
# (default 100000) "debug_<id>" lines follow with the console open, in batches of CONSOLE_BATCH
# (default 1000), each followed until the console shows its last line: main-thread time per line for
# the first and the last batch (goal: ratio at most 1.2, no growth) and the page's memory (script
# heap after a collection, document nodes) before and after the lines. 0 lines skips this part.
# Reference measured in the same run: the same batches to a listener that does nothing, on a name
# the page does not follow, so that what the bridge itself costs (a fetch per event, the long poll)
# stands apart from what the page adds.
#
# Builds e2e-bridge and the servers in $QUILL_BENCH_BUILD (default build/dev, dev preset), then
# runs under the development port's lock (other runs on the port wait).
#   bench/progress_events.sh [EVENTS [LONG_EVENTS [BATCH [CONSOLE_LINES [CONSOLE_BATCH]]]]]
set -euo pipefail
self=$(realpath "$0")
cd "$(dirname "$self")/.."
source bench/page_world.sh
hold_port_lock "$self" "$@"
events=${1:-600}
long_events=${2:-36000}
batch=${3:-100}
console_lines=${4:-100000}
console_batch=${5:-1000}

trap stop_page_world EXIT
start_page_world
echo "processors: $(nproc) (figures vary with whatever else runs)"
page_node bench/progress_events.mjs "$events" "$long_events" "$batch" "$console_lines" "$console_batch"
