#!/usr/bin/env bash
# Closes a tree of 100,000 files in 10,000 folders to an account and opens it
# again with `zrnkd --protect` and `zrnkd --unprotect`, side by side with
# setfacl on a copy of the same tree:
#   close: setfacl -R -m u:NAME:--- -dm u:NAME:---
#   open:  setfacl -R -m u:NAME:rX  -dm u:NAME:rX   (what our allow entry gives
#          an account that the objects' owner and group entries do not name)
# Both trees go through the same states in every round, and who goes first
# alternates from round to round, so neither gets the warmer cache. Prints
# each run, the medians over ROUNDS rounds and our time against setfacl's.
#
# The account is NAME (default nobody): only its entries in the temporary
# trees are written, and the trees are deleted at the end. zrnkd keeps no
# list here (its build folder has no active profile).
#
# Usage: bench/protection/compare.sh BUILD_DIR
#   env: ROUNDS=3 NAME=nobody FOLDERS=10000 FILES_PER_FOLDER=10 WORK=/var/tmp KEEP=1
# Needs root (zrnkd runs as root) and setfacl (Debian's acl, in scripts/install-deps).
set -euo pipefail
BUILD=${1:?usage: compare.sh BUILD_DIR}
ZRNKD=$BUILD/config/zrnkd
ROUNDS=${ROUNDS:-3}
NAME=${NAME:-nobody}
FOLDERS=${FOLDERS:-10000}
FILES_PER_FOLDER=${FILES_PER_FOLDER:-10}
[ -x "$ZRNKD" ] || { echo "no $ZRNKD: build the target zrnkd first" >&2; exit 1; }
command -v setfacl >/dev/null || { echo "no setfacl: run scripts/install-deps" >&2; exit 1; }
[ "$(id -u)" -eq 0 ] || { echo "zrnkd runs as root: run this as root" >&2; exit 1; }

W=$(mktemp -d "${WORK:-/var/tmp}/keldrin-protectbench.XXXXXX")
chmod 755 "$W"
cleanup() { if [ -z "${KEEP:-}" ]; then rm -rf "$W"; else echo "kept $W"; fi; }
trap cleanup EXIT

# FOLDERS folders: 100 at the top, the rest spread below them; FILES_PER_FOLDER
# files of one byte in each.
python3 - "$W/ours" "$FOLDERS" "$FILES_PER_FOLDER" <<'EOF'
import os, sys
root, folders, files = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
top = min(100, folders)
made = []
for i in range(top):
    made.append(os.path.join(root, "d%03d" % i))
for n in range(folders - top):
    made.append(os.path.join(made[n % top], "s%05d" % n))
for folder in made:
    os.makedirs(folder)
    for k in range(files):
        with open(os.path.join(folder, "f%d" % k), "w") as f:
            f.write("x")
EOF
cp -a "$W/ours" "$W/peer"
echo "tree: $(find "$W/ours" -type d | wc -l) folders, $(find "$W/ours" -type f | wc -l) files (twice); account $NAME"

now() { date +%s.%N; }
# run SECONDS_VAR command...: runs the command, stores its wall time.
run() {
  local var=$1; shift
  local start end
  start=$(now)
  "$@" >/dev/null 2>"$W/err" || { echo "failed: $*" >&2; cat "$W/err" >&2; exit 1; }
  end=$(now)
  printf -v "$var" '%s' "$(awk -v a="$end" -v b="$start" 'BEGIN { printf "%.3f", a - b }')"
}

declare -a ours_close peer_close ours_open peer_open
for round in $(seq 1 "$ROUNDS"); do
  for step in close open; do
    if [ "$step" = close ]; then
      ours=("$ZRNKD" --protect "$NAME" "$W/ours")
      peer=(setfacl -R -m "u:$NAME:---" -dm "u:$NAME:---" "$W/peer")
    else
      ours=("$ZRNKD" --unprotect "$NAME" "$W/ours")
      peer=(setfacl -R -m "u:$NAME:rX" -dm "u:$NAME:rX" "$W/peer")
    fi
    if [ $((round % 2)) -eq 1 ]; then
      run t_ours "${ours[@]}"; run t_peer "${peer[@]}"
    else
      run t_peer "${peer[@]}"; run t_ours "${ours[@]}"
    fi
    echo "round $round $step: zrnkd ${t_ours}s  setfacl ${t_peer}s"
    if [ "$step" = close ]; then ours_close+=("$t_ours"); peer_close+=("$t_peer")
    else ours_open+=("$t_ours"); peer_open+=("$t_peer"); fi
  done
done

median() { printf '%s\n' "$@" | sort -n | awk '{v[NR]=$1} END {print (NR % 2) ? v[(NR+1)/2] : (v[NR/2]+v[NR/2+1])/2}'; }
echo
printf '%-6s %10s %10s %8s\n' step zrnkd setfacl ratio
for step in close open; do
  if [ "$step" = close ]; then o=$(median "${ours_close[@]}"); p=$(median "${peer_close[@]}")
  else o=$(median "${ours_open[@]}"); p=$(median "${peer_open[@]}"); fi
  printf '%-6s %9.3fs %9.3fs %8.2f\n' "$step" "$o" "$p" "$(awk -v a="$o" -v b="$p" 'BEGIN { print a / b }')"
done
echo "(ratio: zrnkd's time / setfacl's; the goal is at most 1.5)"
