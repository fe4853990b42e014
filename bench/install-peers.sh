#!/usr/bin/env bash
# Installs the peer programs a benchmark runs beside ours, only those missing:
#   bench/install-peers.sh nginx squid wrk ...   (each a program and its package)
set -euo pipefail
need=()
for tool in "$@"; do
  command -v "$tool" >/dev/null 2>&1 || [ -x "/usr/sbin/$tool" ] || need+=("$tool")
done
if [ ${#need[@]} -gt 0 ]; then
  echo "installing: ${need[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${need[@]}" >/dev/null
fi
