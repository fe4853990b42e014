#!/usr/bin/env bash
# The proxy's memory under stalled browsers: starts proxy_bench filter (the whole
# internet filter, as kdnwatch runs it, on port 8080) or, with PORT set,
# proxy_bench pass PORT (the listener alone), then proxy_bench stall: N browsers
# (default 1000) request 100 MiB answers through it and never read, then close.
# Prints the proxy's resident memory idle, stalled, at its peak and WAIT seconds
# after the close (default 60; WAIT=5 shows it quickly).
#
# Usage: bench/proxy/memory.sh BUILD_DIR     env: N=1000 WAIT=60 PORT=(unset: filter on 8080)
set -euo pipefail
BUILD=${1:?usage: memory.sh BUILD_DIR}
HARNESS=$BUILD/bench/proxy/proxy_bench
N=${N:-1000}
WAIT=${WAIT:-60}
[ -x "$HARNESS" ] || { echo "no $HARNESS: build the target proxy_bench first" >&2; exit 1; }

LOG=$(mktemp /tmp/keldrin-proxymem.XXXXXX)
if [ -n "${PORT:-}" ]; then
  "$HARNESS" pass "$PORT" >"$LOG" 2>&1 &
else
  PORT=8080
  "$HARNESS" filter >"$LOG" 2>&1 &
fi
PROXY=$!
cleanup() {
  kill -TERM "$PROXY" 2>/dev/null || true
  for _ in $(seq 1 100); do kill -0 "$PROXY" 2>/dev/null || break; sleep 0.1; done
  kill -KILL "$PROXY" 2>/dev/null || true
  rm -f "$LOG"
}
trap cleanup EXIT
for _ in $(seq 1 100); do grep -q "events = " "$LOG" && break; kill -0 "$PROXY" || { cat "$LOG"; exit 1; }; sleep 0.1; done
grep -m 1 "events = " "$LOG"
sleep 2  # let the start-up settle before the idle figure
"$HARNESS" stall "$PORT" "$PROXY" "$N" "$WAIT"
