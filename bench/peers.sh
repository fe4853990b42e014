# Sourced by the benchmark scripts that run peer servers beside ours. Needs W,
# a work folder with the subfolders www, logs and run.

# Servers started with start() end with the script (TERM, KILL after 5 s); the
# work folder goes too unless KEEP is set.
PIDS=()
cleanup() {
  for pid in "${PIDS[@]}"; do kill -TERM "$pid" 2>/dev/null || true; done
  for pid in "${PIDS[@]}"; do
    for _ in $(seq 1 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
    kill -KILL "$pid" 2>/dev/null || true
  done
  [ -n "${KEEP:-}" ] || rm -rf "$W"
}
trap cleanup EXIT

start() {  # name, command...: a foreground server whose id is kept in PIDS and PID_<name>
  local name=$1; shift
  setsid "$@" > "$W/logs/$name.out" 2>&1 < /dev/null &
  PIDS+=("$!"); eval "PID_${name//-/_}=$!"
}

write_pages() {  # pages of HTML text in $W/www: 1k (1 KiB) and 1m (1 MiB)
  python3 - "$W/www" <<'PY'
import sys, os
for name, size in (("1k", 1024), ("1m", 1048576)):
    line, body = b"<p>line %06d lorem ipsum dolor sit amet consectetur</p>\n", bytearray()
    head, tail, i = b"<html><body>\n", b"</body></html>\n", 0
    while len(body) < size:
        body += line % i; i += 1
    data = head + bytes(body[: size - len(head) - len(tail)]) + tail
    open(os.path.join(sys.argv[1], name), "wb").write(data)
PY
  chmod 644 "$W"/www/*
}

write_nginx_conf() {  # listen: $W/nginx.conf, nginx serving $W/www there ("127.0.0.1:18080", "80")
  cat > "$W/nginx.conf" <<CONF
worker_processes 1;
daemon off;
pid $W/run/nginx.pid;
error_log $W/logs/nginx-error.log warn;
events { worker_connections 4096; }
http {
    access_log off;
    default_type text/html;
    sendfile on;
    keepalive_timeout 65;
    keepalive_requests 1000000;
    client_body_temp_path $W/run/nginx-body;
    proxy_temp_path $W/run/nginx-proxy;
    fastcgi_temp_path $W/run/nginx-fastcgi;
    uwsgi_temp_path $W/run/nginx-uwsgi;
    scgi_temp_path $W/run/nginx-scgi;
    server { listen $1; root $W/www; location / { } }
}
CONF
}

write_squid_conf() {  # port: $W/squid.conf, squid on 127.0.0.1:port for loopback clients, no cache
  cat > "$W/squid.conf" <<CONF
http_port 127.0.0.1:$1
acl lo src 127.0.0.1/32
http_access allow lo
http_access deny all
cache deny all
access_log stdio:$W/logs/squid-access.log
cache_log $W/logs/squid-cache.log
cache_store_log none
pid_filename $W/run/squid.pid
coredump_dir $W/run
cache_effective_user proxy
pinger_enable off
netdb_filename none
shutdown_lifetime 1 seconds
CONF
}
