-- wrk script: with TARGET=http://host:port/path every request goes out in proxy
-- form ("GET http://host:port/path HTTP/1.1" with its Host line), so wrk can be
-- pointed at a proxy. done() prints one RESULT line (latencies in microseconds).
local target = os.getenv("TARGET")
if target and target ~= "" then
  wrk.path = target
  wrk.headers["Host"] = target:match("^http://([^/]+)")
end

function done(summary, latency, requests)
  local e = summary.errors
  io.write(string.format(
    "RESULT requests=%d duration_us=%d bytes=%d p50_us=%d p99_us=%d errors=%d\n",
    summary.requests, summary.duration, summary.bytes,
    latency:percentile(50), latency:percentile(99),
    e.connect + e.read + e.write + e.status + e.timeout))
end
