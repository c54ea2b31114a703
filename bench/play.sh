#!/usr/bin/env bash
# Time from the press of "Играть" on an installed build to the starter stand-in receiving the
# launch document (the moment its record file appears), median of RUNS runs (default 5), in the
# built page in Chromium against the real command layer (e2e-bridge), the reference server and the
# game server stand-ins. Reference measured in the same run, in turn with the presses: the bare
# `launcher-invoke start_game` with the arguments the page passed (same build, installed folder,
# player and server) to the same moment. The build is installed once first through the install
# dialog; the starter plays QUILL_STARTER_SECONDS (default 0.2) before the next run.
#
# What dominates both: the hand-off. The first connect comes right after the starter's process
# starts, before it serves the channel, and the next attempt follows one second later, so both
# figures sit a little above one second. The press adds what the play flow runs before start_game,
# shown apart: the catalogue fetched again (get_outputs), the full MD5 check of the build's files
# (check_client_updates: small for the development build's 11 MiB, it grows with the build, see
# verify_build.sh), the stored play states and session reads, and the page's own work between the
# calls. The reference includes launcher-invoke's process start, which the page's long-running
# command layer does not pay. The press is timed from the click reaching the page (the harness's
# way to the click stays out). Goal: the press costs the bare command plus those calls, nothing
# more (the "start_game call to the record" line at the reference or below).
#
# Builds e2e-bridge and the servers in $QUILL_BENCH_BUILD (default build/dev, dev preset), then
# runs under the development port's lock (other runs on the port wait).
#   bench/play.sh [RUNS]
set -euo pipefail
self=$(realpath "$0")
cd "$(dirname "$self")/.."
source bench/page_world.sh
hold_port_lock "$self" "$@"
runs=${1:-5}

trap stop_page_world EXIT
start_page_world
echo "processors: $(nproc) (figures vary with whatever else runs)"
QUILL_STARTER_SECONDS=${QUILL_STARTER_SECONDS:-0.2} page_node bench/play.mjs "$runs"
