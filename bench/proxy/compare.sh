#!/usr/bin/env bash
# Runs our proxy side by side with squid, tinyproxy and privoxy on this machine:
# nginx on the loopback serves a 1 KiB and a 1 MiB page, each proxy forwards to
# it, and wrk (2 threads, 50 connections, proxy-form requests) loads each proxy
# for DUR seconds after a WARM-second warm-up, in ROUNDS rounds (rounds, then
# page sizes, then proxies, so drift on the shared machine spreads over all of
# them). Prints the median over the rounds of requests/s, bytes/s, p50 and p99
# latency, the proxy's peak RSS in round 1 (each process fresh, 1 KiB pages
# before 1 MiB ones), then our ratios against squid and whether the filter meets
# its goals (at least 2x squid's requests/s at 1 KiB, 1.5x at 1 MiB). On this
# 2-core machine wrk, nginx and the proxy share the cores: a single run's p99
# swings by 2x, hence the medians.
#
# Ours runs twice: proxy_bench filter (the whole internet filter: traffic limit,
# allowed sites, 1000 content rules in nine lists, every request and chunk
# logged, each connection's owner looked up, on ports 18300 and 18301 in place
# of 8080 and 8082, which another enforcer on the machine may hold) and
# proxy_bench pass (the listeners alone).
#
# Sections (SECTIONS, default all three):
# - plain: the table above, plain HTTP through every proxy.
# - tunnel: CONNECT tunnels carrying plain HTTP (tunnel_load, no TLS) through
#   ours (the filter's tunnel listener, the pass-through's) and squid:
#   tunnels per second (a new tunnel per 1 KiB page) and bytes per second (1 MiB
#   pages through kept tunnels).
# - owner: what looking up the owner of each connection costs: the
#   pass-through with and without it, 1 KiB pages kept alive, a new connection
#   per page (the worst case: one lookup per request) and a new tunnel per page;
#   a second pass-through without it shows the noise between equal processes.
#
# Usage: bench/proxy/compare.sh BUILD_DIR
#   env: DUR=10 WARM=3 ROUNDS=3 SECTIONS="plain tunnel owner" KEEP=1 (keep the work folder)
# Needs root for apt-get when a peer is missing; starts and stops only its own
# processes (by their recorded ids).
set -euo pipefail
HERE=$(cd "$(dirname "$0")" && pwd)
BUILD=${1:?usage: compare.sh BUILD_DIR}
HARNESS=$BUILD/bench/proxy/proxy_bench
DUR=${DUR:-10}
WARM=${WARM:-3}
ROUNDS=${ROUNDS:-3}
SECTIONS=${SECTIONS:-plain tunnel owner}
TUNNEL_LOAD=$BUILD/bench/proxy/tunnel_load
[ -x "$HARNESS" ] || { echo "no $HARNESS: build the target proxy_bench first" >&2; exit 1; }
[ -x "$TUNNEL_LOAD" ] || { echo "no $TUNNEL_LOAD: build the target tunnel_load first" >&2; exit 1; }
has() { [[ " $SECTIONS " == *" $1 "* ]]; }

"$HERE/../install-peers.sh" nginx squid tinyproxy privoxy wrk curl
export PATH=$PATH:/usr/sbin

W=$(mktemp -d /tmp/keldrin-proxybench.XXXXXX)
chmod 755 "$W"; mkdir -p "$W"/{www,logs,run}; chmod 777 "$W"/logs "$W"/run
. "$HERE/../peers.sh"
write_pages
write_nginx_conf 127.0.0.1:18080
write_squid_conf 18128
cat > "$W/tinyproxy.conf" <<CONF
User tinyproxy
Group tinyproxy
Port 18888
Listen 127.0.0.1
Timeout 600
LogFile "$W/logs/tinyproxy.log"
LogLevel Info
PidFile "$W/run/tinyproxy.pid"
MaxClients 100
Allow 127.0.0.1
CONF
cat > "$W/privoxy.conf" <<CONF
confdir /etc/privoxy
logdir $W/logs
actionsfile match-all.action
actionsfile default.action
actionsfile user.action
filterfile default.filter
filterfile user.filter
logfile privoxy.log
listen-address 127.0.0.1:18118
toggle 1
enable-remote-toggle 0
enable-edit-actions 0
keep-alive-timeout 5
tolerate-pipelining 1
socket-timeout 300
CONF
touch "$W/logs/tinyproxy.log" "$W/logs/privoxy.log" "$W/logs/squid-access.log" "$W/logs/squid-cache.log"
chmod 666 "$W"/logs/*

wait_port() {
  for _ in $(seq 1 100); do (exec 3<>/dev/tcp/127.0.0.1/"$1") 2>/dev/null && return 0; sleep 0.1; done
  echo "port $1 did not open" >&2; return 1
}

ALL_PORTS="18080 18128 18888 18118 18300 18301 18200 18201 18210 18211 18220 18221"
for port in $ALL_PORTS; do  # another run on the machine would mix its figures with ours
  if (exec 3<>/dev/tcp/127.0.0.1/"$port") 2>/dev/null; then echo "port $port is taken: is another run going on?" >&2; exit 1; fi
done
start nginx nginx -c "$W/nginx.conf"
start squid squid -N -f "$W/squid.conf"
start tinyproxy tinyproxy -d -c "$W/tinyproxy.conf"
start privoxy privoxy --no-daemon --user privoxy "$W/privoxy.conf"
start ours-filter "$HARNESS" filter 18300
start ours-pass "$HARNESS" pass 18200
start ours-pass-owner "$HARNESS" pass 18210 owner-check
start ours-pass-again "$HARNESS" pass 18220  # a second pass-through: the noise between two equal processes
for port in $ALL_PORTS; do wait_port "$port"; done
grep -h "proxy_bench:" "$W"/logs/ours-*.out

PROXIES="ours-filter:18300 ours-pass:18200 squid:18128 tinyproxy:18888 privoxy:18118"
SIZES="1k:1024 1m:1048576"

# Each path returns the whole page; the filter blocks a rule word.
for s in $SIZES; do
  for p in $PROXIES; do
    got=$(curl -s -x "http://127.0.0.1:${p##*:}" "http://127.0.0.1:18080/${s%%:*}" | wc -c)
    [ "$got" = "${s##*:}" ] || { echo "FAIL ${p%%:*} ${s%%:*}: $got bytes" >&2; exit 1; }
  done
done
rule=$(sed -n 's/^proxy_bench: sample rule: //p' "$W/logs/ours-filter.out")
code=$(curl -s -o /dev/null -w '%{http_code}' -x http://127.0.0.1:18300 "http://127.0.0.1:18080/1k?q=$rule")
echo "checks: every path serves both pages; the filter answers $code to a request holding the rule \"$rule\""
[ "$code" = 403 ] || exit 1
for p in ours-filter:18301 ours-pass:18201 ours-pass-owner:18211 squid:18128; do
  got=$(curl -s -p -x "http://127.0.0.1:${p##*:}" "http://127.0.0.1:18080/1k" | wc -c)
  [ "$got" = 1024 ] || { echo "FAIL tunnel through ${p%%:*}: $got bytes" >&2; exit 1; }
done
code=$(curl -s -o /dev/null -w '%{http_connect}' -p -x http://127.0.0.1:18301 "http://$rule.test:18080/1k" || true)
echo "checks: every tunnel serves the page; the filter refuses a tunnel to $rule.test (CONNECT answer $code)"

tree_rss() {  # KiB of resident memory of a process and its children
  local total=0 pid
  for pid in $1 $(pgrep -P "$1" 2>/dev/null); do
    total=$((total + $(awk '/^VmRSS:/{print $2}' "/proc/$pid/status" 2>/dev/null || echo 0)))
  done
  echo $total
}

RESULTS=$W/results.txt; : > "$RESULTS"
has plain && for round in $(seq 1 "$ROUNDS"); do
  for s in $SIZES; do
    size=${s%%:*}
    for p in $PROXIES; do
      name=${p%%:*}; port=${p##*:}; pidvar=PID_${name//-/_}; pid=${!pidvar}
      export TARGET=http://127.0.0.1:18080/$size
      wrk -t2 -c50 -d"${WARM}s" --timeout 10s -s "$HERE/proxyform.lua" "http://127.0.0.1:$port/" > /dev/null 2>&1 || true
      stop=$W/run/sampler.stop; rm -f "$stop"
      ( peak=0; while [ ! -e "$stop" ]; do v=$(tree_rss "$pid"); [ "$v" -gt "$peak" ] && peak=$v; sleep 0.25; done
        echo "$peak" > "$W/run/peak" ) &
      sampler=$!
      out=$(wrk -t2 -c50 -d"${DUR}s" --timeout 10s --latency -s "$HERE/proxyform.lua" "http://127.0.0.1:$port/" 2>&1 | grep '^RESULT' || true)
      touch "$stop"; wait "$sampler"
      echo "$round $size $name $(cat "$W/run/peak") ${out#RESULT }" >> "$RESULTS"
    done
  done
done
grep -h "proxy_bench:" "$W"/logs/ours-*.out | grep -v "sample rule" || true

has plain && python3 - "$RESULTS" "$ROUNDS" <<'PY'
import statistics, sys
runs = {}  # (size, name) -> the results of each round
for line in open(sys.argv[1]):
    parts = line.split()
    rnd, size, name, peak = int(parts[0]), parts[1], parts[2], int(parts[3])
    kv = dict(p.split("=") for p in parts[4:])
    cell = runs.setdefault((size, name), [])
    if not kv:
        continue
    secs = int(kv["duration_us"]) / 1e6
    cell.append(dict(round=rnd, rps=int(kv["requests"]) / secs, bps=int(kv["bytes"]) / secs,
                     p99=int(kv["p99_us"]) / 1000, p50=int(kv["p50_us"]) / 1000,
                     rss=peak / 1024, err=int(kv["errors"])))
rows = {}
for key, cell in runs.items():
    if not cell:
        rows[key] = None
        continue
    med = lambda f: statistics.median(r[f] for r in cell)
    first = min(cell, key=lambda r: r["round"])
    rows[key] = dict(rps=med("rps"), bps=med("bps"), p50=med("p50"), p99=med("p99"),
                     p99s=[r["p99"] for r in cell], rss=first["rss"], err=sum(r["err"] for r in cell))
names = []
for (size, name) in rows:
    if name not in names:
        names.append(name)
print()
print(f"Medians over {sys.argv[2]} rounds (p99 of each round in brackets); peak RSS of round 1")
print("| proxy | page | req/s | MB/s | p50 ms | p99 ms | peak RSS MiB | errors |")
print("|---|---|---:|---:|---:|---:|---:|---:|")
for size in ("1k", "1m"):
    for name in names:
        r = rows.get((size, name))
        if r is None:
            print(f"| {name} | {size} | failed | | | | | |")
            continue
        each = "/".join(f"{v:.0f}" for v in r["p99s"])
        print(f"| {name} | {size} | {r['rps']:.0f} | {r['bps']/1048576:.1f} | {r['p50']:.2f} | {r['p99']:.1f} ({each}) | {r['rss']:.1f} | {r['err']} |")
print()
print("Ratios against squid (req/s and bytes/s: higher is better; p99 and RSS: lower is better)")
print("| ours | page | req/s | bytes/s | p99 | peak RSS |")
print("|---|---|---:|---:|---:|---:|")
for size in ("1k", "1m"):
    sq = rows.get((size, "squid"))
    for name in ("ours-filter", "ours-pass"):
        r = rows.get((size, name))
        if not r or not sq:
            continue
        print(f"| {name} | {size} | {r['rps']/sq['rps']:.2f} | {r['bps']/sq['bps']:.2f} | {r['p99']/sq['p99']:.2f} | {r['rss']/sq['rss']:.2f} |")
print()
goals = {"1k": 2.0, "1m": 1.5}  # the filter's requests per second against squid's
for size, goal in goals.items():
    r, sq = rows.get((size, "ours-filter")), rows.get((size, "squid"))
    if r and sq:
        ratio = r["rps"] / sq["rps"]
        print(f"goal ours-filter {size}: at least {goal:.1f}x squid's req/s; this run {ratio:.2f}x: "
              f"{'met' if ratio >= goal else 'NOT met'}")
PY

# One load (the command runs for DUR seconds); appends "ROUND KIND NAME RESULT..." to the file.
# With PID set, also the CPU time that process spent (cpu_us), which the other
# programs sharing the machine disturb less than the rates.
measure() {  # round kind name file command...
  local round=$1 kind=$2 name=$3 file=$4; shift 4
  local out before=0 after=0 cpu=""
  [ -n "${PID:-}" ] && before=$(awk '{print $14 + $15}' "/proc/$PID/stat")
  out=$("$@" 2>&1 | grep '^RESULT' || true)
  [ -n "${PID:-}" ] && after=$(awk '{print $14 + $15}' "/proc/$PID/stat") \
    && cpu=" cpu_us=$(( (after - before) * 1000000 / $(getconf CLK_TCK) ))"
  echo "$round $kind $name ${out#RESULT }$cpu" >> "$file"
}
summarise() {  # file title: medians per (kind, name) and ratios of each name against the first
  python3 - "$1" "$2" "$ROUNDS" <<'PY'
import statistics, sys
runs = {}
for line in open(sys.argv[1]):
    parts = line.split()
    kind, name = parts[1], parts[2]
    kv = dict(p.split("=") for p in parts[3:])
    cell = runs.setdefault(kind, {}).setdefault(name, [])
    if kv and int(kv["requests"]) > 0:
        secs = int(kv["duration_us"]) / 1e6
        cell.append(dict(rps=int(kv["requests"]) / secs, bps=int(kv["bytes"]) / secs,
                         p50=int(kv["p50_us"]) / 1000, p99=int(kv["p99_us"]) / 1000, err=int(kv["errors"]),
                         cpu=int(kv["cpu_us"]) / int(kv["requests"]) if "cpu_us" in kv else 0.0))
print()
print(f"{sys.argv[2]}: medians over {sys.argv[3]} rounds; ratio against the first row of each load")
print("| load | proxy | req/s | MB/s | p50 ms | p99 ms | errors | req/s ratio | bytes/s ratio | proxy CPU us/req |")
print("|---|---|---:|---:|---:|---:|---:|---:|---:|---:|")
for kind, names in runs.items():
    base = None
    for name, cell in names.items():
        if not cell:
            print(f"| {kind} | {name} | failed | | | | | | | |")
            continue
        med = {f: statistics.median(r[f] for r in cell) for f in ("rps", "bps", "p50", "p99", "cpu")}
        base = base or med
        cpu = f"{med['cpu']:.1f}" if med["cpu"] else ""
        print(f"| {kind} | {name} | {med['rps']:.0f} | {med['bps']/1048576:.1f} | {med['p50']:.2f} | "
              f"{med['p99']:.1f} | {sum(r['err'] for r in cell)} | {med['rps']/base['rps']:.3f} | "
              f"{med['bps']/base['bps']:.3f} | {cpu} |")
PY
}

if has tunnel; then
  TUNNELS=$W/tunnels.txt; : > "$TUNNELS"
  for round in $(seq 1 "$ROUNDS"); do
    for p in squid:18128 ours-filter:18301 ours-pass:18201; do
      pidvar=PID_${p%%:*}; pidvar=${pidvar//-/_}; export PID=${!pidvar}
      measure "$round" new-tunnel-1k "${p%%:*}" "$TUNNELS" "$TUNNEL_LOAD" "${p##*:}" 18080 /1k 50 "$DUR" new
      measure "$round" kept-tunnel-1m "${p%%:*}" "$TUNNELS" "$TUNNEL_LOAD" "${p##*:}" 18080 /1m 50 "$DUR" reuse
    done
  done
  unset PID
  summarise "$TUNNELS" "CONNECT tunnels (tunnel_load, 50 connections, plain HTTP inside)"
fi

if has owner; then
  OWNER=$W/owner.txt; : > "$OWNER"
  export TARGET=http://127.0.0.1:18080/1k
  for round in $(seq 1 "$ROUNDS"); do
    # Rotated each round, so drift on the machine hits all alike.
    case $((round % 3)) in
      1) order="ours-pass:18200 ours-pass-owner:18210 ours-pass-again:18220" ;;
      2) order="ours-pass-owner:18210 ours-pass-again:18220 ours-pass:18200" ;;
      0) order="ours-pass-again:18220 ours-pass:18200 ours-pass-owner:18210" ;;
    esac
    for p in $order; do
      port=${p##*:}; pidvar=PID_${p%%:*}; pidvar=${pidvar//-/_}; export PID=${!pidvar}
      measure "$round" kept-alive-1k "${p%%:*}" "$OWNER" \
        wrk -t2 -c50 -d"${DUR}s" --timeout 10s -s "$HERE/proxyform.lua" "http://127.0.0.1:$port/"
      measure "$round" new-connection-1k "${p%%:*}" "$OWNER" \
        wrk -t2 -c50 -d"${DUR}s" --timeout 10s -H "Connection: close" -s "$HERE/proxyform.lua" "http://127.0.0.1:$port/"
      measure "$round" new-tunnel-1k "${p%%:*}" "$OWNER" "$TUNNEL_LOAD" $((port + 1)) 18080 /1k 50 "$DUR" new
    done
  done
  unset PID
  summarise "$OWNER" "Owner lookup per connection (pass-through without it, with it, and without it again)"
fi
