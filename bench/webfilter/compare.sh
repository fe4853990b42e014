#!/usr/bin/env bash
# The guard's transparent web path beside squid, in network and mount
# namespaces of its own (it re-runs itself under unshare; nothing touches the
# machine's network or packet filter rules). nginx serves a 1 KiB and a 1 MiB
# page in an "origin" namespace joined by a veth pair (10.78.0.2, origin.test
# in this namespace's /etc/hosts). Three paths load it with wrk (2 threads, 50
# connections, kept alive) for DUR seconds after a WARM-second warm-up, in
# ROUNDS rounds:
# - direct: wrk straight to nginx, by an account without a policy (the ceiling);
# - squid: wrk through squid as a proxy;
# - guard: wrk as a restricted account (uid 64001) straight to the site: the
#   guard's rules redirect it to its listener, which judges every request with
#   every list on (traffic limit, allowed sites with the name-to-address check,
#   1000 content rules in nine lists) and counts the traffic.
# Prints medians of requests/s, bytes/s and latency, the listener's CPU per
# request and peak RSS, the ratios against squid, and then the guard's idle cost
# (guard and listener CPU over IDLE seconds with the restricted account set and
# no traffic) as a share of one core, and the listener's memory with
# IDLE_CONNECTIONS kept-alive connections open.
#
# Usage: bench/webfilter/compare.sh BUILD_DIR   (as root)
#   env: DUR=10 WARM=3 ROUNDS=3 IDLE=30 IDLE_CONNECTIONS=1000 KEEP=1 (keep the work folder)
set -euo pipefail
HERE=$(cd "$(dirname "$0")" && pwd)
BUILD=$(cd "${1:?usage: compare.sh BUILD_DIR}" && pwd)
HOST=$BUILD/tests/guard/webfilter/webfilter_guard_host
LISTENER=$BUILD/guard/webfilter/keldrin-webfilter
DUR=${DUR:-10}
WARM=${WARM:-3}
ROUNDS=${ROUNDS:-3}
IDLE=${IDLE:-30}
IDLE_CONNECTIONS=${IDLE_CONNECTIONS:-1000}
KID=64001
FILTER=64998
[ -x "$HOST" ] && [ -x "$LISTENER" ] || { echo "build the targets webfilter_guard_host and keldrin-webfilter first" >&2; exit 1; }

if [ -z "${KELDRIN_WEBFILTER_BENCH_INSIDE:-}" ]; then
  "$HERE/../install-peers.sh" nginx squid wrk curl
  exec unshare --net --mount --propagation private env KELDRIN_WEBFILTER_BENCH_INSIDE=1 "$0" "$@"
fi
export PATH=$PATH:/usr/sbin

W=$(mktemp -d /tmp/keldrin-webfilterbench.XXXXXX)
chmod 755 "$W"; mkdir -p "$W"/{www,logs,run,state,program/Profile}; chmod 777 "$W"/logs "$W"/run
. "$HERE/../peers.sh"

# The two namespaces and the link between them.
ip link set lo up
unshare --net sleep infinity & ORIGIN=$!; PIDS+=("$ORIGIN")
sleep 0.2
ip link add vb0 type veth peer name vb1 netns "$ORIGIN"
ip addr add 10.78.0.1/24 dev vb0; ip link set vb0 up
in_origin() { nsenter --net="/proc/$ORIGIN/ns/net" "$@"; }
in_origin ip link set lo up
in_origin ip addr add 10.78.0.2/24 dev vb1
in_origin ip link set vb1 up
printf '127.0.0.1 localhost\n10.78.0.2 origin.test\n' > "$W/hosts"; chmod 644 "$W/hosts"
mount --bind "$W/hosts" /etc/hosts

write_pages
write_nginx_conf 80
write_squid_conf 3128
# Rules: 1000 words of 5 to 10 letters over b1..b8 and OwnContent.rules.
python3 - "$W/program/Profile" <<'PY'
import os, random, sys
rng, words = random.Random(20240611), []
while len(words) < 1000:
    w = "".join(rng.choice("abcdefghijklmnopqrstuvwxyz") for _ in range(rng.randint(5, 10)))
    if w not in words:
        words.append(w)
for f in range(9):
    name = "b%d" % (f + 1) if f < 8 else "OwnContent.rules"
    open(os.path.join(sys.argv[1], name), "w").write("\r\n".join(words[f::9]) + "\r\n")
print(words[0], file=open(os.path.join(sys.argv[1], "..", "sample-rule"), "w"))
PY
chmod -R a+rX "$W/www" "$W/program"

touch "$W/logs/squid-access.log" "$W/logs/squid-cache.log"; chmod 666 "$W"/logs/*

start nginx nsenter --net="/proc/$ORIGIN/ns/net" nginx -c "$W/nginx.conf"
start squid squid -N -f "$W/squid.conf"
start guard "$HOST" --program-folder "$W/program" --state-folder "$W/state" --listener "$LISTENER" \
  --filter-uid $FILTER --filter-gid $FILTER --port 971 --account "$KID:kid:sites=origin.test:limit=1000000:rules"
for _ in $(seq 1 100); do grep -q '^ready' "$W/logs/guard.out" && break; sleep 0.1; done
LISTENER_PID=$(sed -n 's/^ready //p' "$W/logs/guard.out")
for _ in $(seq 1 100); do (exec 3<>/dev/tcp/127.0.0.1/3128) 2>/dev/null && break; sleep 0.1; done
for _ in $(seq 1 100); do grep -q "policies of 1 accounts" "$W/logs/guard.out" && break; sleep 0.1; done

as_kid() { setpriv --reuid "$KID" --regid "$KID" --clear-groups "$@"; }
rule=$(cat "$W/program/sample-rule")
for s in 1k:1024 1m:1048576; do
  for path in direct squid guard; do
    case $path in
      direct) got=$(curl -s "http://origin.test/${s%%:*}" | wc -c) ;;
      squid) got=$(curl -s -x http://127.0.0.1:3128 "http://origin.test/${s%%:*}" | wc -c) ;;
      guard) got=$(as_kid curl -s "http://origin.test/${s%%:*}" | wc -c) ;;
    esac
    [ "$got" = "${s##*:}" ] || { echo "FAIL $path ${s%%:*}: $got bytes" >&2; cat "$W/logs/guard.out" >&2; exit 1; }
  done
done
code_rule=$(as_kid curl -s -o /dev/null -w '%{http_code}' "http://origin.test/1k?q=$rule")
code_site=$(as_kid curl -s -o /dev/null -w '%{http_code}' -H "Host: elsewhere.test" "http://origin.test/1k")
echo "checks: every path serves both pages; as the restricted account, a request holding the rule \"$rule\" gets $code_rule, another site $code_site"
[ "$code_rule" = 403 ] && [ "$code_site" = 403 ] || exit 1

cpu_ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }
tree_rss() { awk '/^VmRSS:/{print $2}' "/proc/$1/status"; }
RESULTS=$W/results.txt; : > "$RESULTS"
for round in $(seq 1 "$ROUNDS"); do
  for size in 1k 1m; do
    for path in direct squid guard; do
      case $path in
        direct) run=(wrk); pid=""; export TARGET= ;;
        squid) run=(wrk); pid=$PID_squid; export TARGET=http://origin.test/$size ;;
        guard) run=(as_kid wrk); pid=$LISTENER_PID; export TARGET= ;;
      esac
      url="http://origin.test/$size"; [ "$path" = squid ] && url="http://127.0.0.1:3128/"
      "${run[@]}" -t2 -c50 -d"${WARM}s" --timeout 10s -s "$HERE/../proxy/proxyform.lua" "$url" > /dev/null 2>&1 || true
      before=0; [ -n "$pid" ] && before=$(cpu_ticks "$pid")
      out=$("${run[@]}" -t2 -c50 -d"${DUR}s" --timeout 10s --latency -s "$HERE/../proxy/proxyform.lua" "$url" 2>&1 | grep '^RESULT' || true)
      cpu=0; rss=0
      if [ -n "$pid" ]; then
        cpu=$(( ($(cpu_ticks "$pid") - before) * 1000000 / $(getconf CLK_TCK) )); rss=$(tree_rss "$pid")
      fi
      echo "$round $size $path cpu_us=$cpu rss_kib=$rss ${out#RESULT }" >> "$RESULTS"
    done
  done
done

# Memory: the listener's resident size with IDLE_CONNECTIONS kept-alive
# connections of the restricted account open (each has had one page).
rss_before=$(tree_rss "$LISTENER_PID")
ulimit -n 8192
setpriv --reuid "$KID" --regid "$KID" --clear-groups /usr/bin/python3 - "$IDLE_CONNECTIONS" "$W/run/held" <<'PY' &
import os, socket, sys, time
count, flag = int(sys.argv[1]), sys.argv[2]
held = []
for _ in range(count):
    s = socket.create_connection(("origin.test", 80))
    s.sendall(b"GET /1k HTTP/1.1\r\nHost: origin.test\r\n\r\n")
    got = b""
    while not got.endswith(b"</body></html>\n"):
        got += s.recv(65536)
    held.append(s)
open(flag, "w").close()
time.sleep(3600)
PY
HOLDER=$!; PIDS+=("$HOLDER")
for _ in $(seq 1 600); do [ -e "$W/run/held" ] || ! kill -0 "$HOLDER" 2>/dev/null && break; sleep 0.1; done
rss_held=$(tree_rss "$LISTENER_PID")
kill "$HOLDER"; wait "$HOLDER" 2>/dev/null || true
sleep 2
rss_after=$(tree_rss "$LISTENER_PID")

# Idle: the restricted account set, no traffic.
GUARD_PID=$PID_guard
g0=$(cpu_ticks "$GUARD_PID"); l0=$(cpu_ticks "$LISTENER_PID"); t0=$(date +%s.%N)
sleep "$IDLE"
g1=$(cpu_ticks "$GUARD_PID"); l1=$(cpu_ticks "$LISTENER_PID"); t1=$(date +%s.%N)

python3 - "$RESULTS" "$ROUNDS" "$(getconf CLK_TCK)" "$g0" "$g1" "$l0" "$l1" "$t0" "$t1" \
  "$IDLE_CONNECTIONS" "$rss_before" "$rss_held" "$rss_after" <<'PY'
import statistics, sys
results, rounds, tck = sys.argv[1], sys.argv[2], int(sys.argv[3])
g0, g1, l0, l1 = (int(v) for v in sys.argv[4:8])
t0, t1 = float(sys.argv[8]), float(sys.argv[9])
held, rss0, rss1, rss2 = (int(v) for v in sys.argv[10:14])
runs = {}
for line in open(results):
    parts = line.split()
    size, path = parts[1], parts[2]
    kv = dict(p.split("=") for p in parts[3:])
    cell = runs.setdefault((size, path), [])
    if "requests" in kv and int(kv["requests"]) > 0:
        secs = int(kv["duration_us"]) / 1e6
        cell.append(dict(rps=int(kv["requests"]) / secs, bps=int(kv["bytes"]) / secs,
                         p50=int(kv["p50_us"]) / 1000, p99=int(kv["p99_us"]) / 1000, err=int(kv["errors"]),
                         cpu=int(kv["cpu_us"]) / int(kv["requests"]), rss=int(kv["rss_kib"]) / 1024))
print()
print(f"Medians over {rounds} rounds (wrk -t2 -c50, kept-alive connections)")
print("| path | page | req/s | MB/s | p50 ms | p99 ms | errors | proxy CPU us/req | proxy RSS MiB |")
print("|---|---|---:|---:|---:|---:|---:|---:|---:|")
med = {}
for (size, path), cell in runs.items():
    if not cell:
        print(f"| {path} | {size} | failed | | | | | | |")
        continue
    m = {f: statistics.median(r[f] for r in cell) for f in ("rps", "bps", "p50", "p99", "cpu", "rss")}
    med[(size, path)] = m
    cpu = f"{m['cpu']:.1f}" if m["cpu"] else ""
    rss = f"{m['rss']:.1f}" if m["rss"] else ""
    print(f"| {path} | {size} | {m['rps']:.0f} | {m['bps']/1048576:.1f} | {m['p50']:.2f} | {m['p99']:.1f} | "
          f"{sum(r['err'] for r in cell)} | {cpu} | {rss} |")
print()
print("The guard's path against squid (higher is better)")
print("| page | req/s ratio | bytes/s ratio |")
print("|---|---:|---:|")
for size in ("1k", "1m"):
    g, s = med.get((size, "guard")), med.get((size, "squid"))
    if g and s:
        print(f"| {size} | {g['rps']/s['rps']:.2f} | {g['bps']/s['bps']:.2f} |")
secs = t1 - t0
print()
print(f"Idle for {secs:.0f} s with a restricted account: guard {100 * (g1 - g0) / tck / secs:.3f} % of one core, "
      f"listener {100 * (l1 - l0) / tck / secs:.3f} % (clock ticks of 1/{tck} s)")
print(f"Listener resident memory: {rss0 / 1024:.1f} MiB, with {held} kept-alive connections open "
      f"{rss1 / 1024:.1f} MiB ({(rss1 - rss0) / held:.1f} KiB each), after they closed {rss2 / 1024:.1f} MiB")
PY
