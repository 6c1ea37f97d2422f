#!/usr/bin/env bash
# Starts what the GUI and audio tests need: a virtual display with a window
# manager, and a JACK server on its dummy backend. Source it; it exports
# DISPLAY and JACK_DEFAULT_SERVER and registers cleanup on exit.
#   ZUN_DISPLAY   display number (default :99)
#   ZUN_JACK_NAME JACK server name (default zuntest)
set -u

export DISPLAY="${ZUN_DISPLAY:-:99}"
export JACK_DEFAULT_SERVER="${ZUN_JACK_NAME:-zuntest}"
export JACK_NO_AUDIO_RESERVATION=1
zun_service_pids=()

zun_stop_services() {
    for pid in "${zun_service_pids[@]}"; do kill -TERM "$pid" 2>/dev/null; done
    for pid in "${zun_service_pids[@]}"; do wait "$pid" 2>/dev/null; done
}
trap zun_stop_services EXIT

if ! xdpyinfo >/dev/null 2>&1; then
    Xvfb "$DISPLAY" -screen 0 1280x1024x24 -nolisten tcp >"/tmp/zun-xvfb${DISPLAY#:}.log" 2>&1 &
    zun_service_pids+=($!)
    for _ in $(seq 300); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
    xdpyinfo >/dev/null 2>&1 || { echo "== the virtual display $DISPLAY did not start:"; tail -20 "/tmp/zun-xvfb${DISPLAY#:}.log"; }
    openbox >/tmp/zun-openbox.log 2>&1 &
    zun_service_pids+=($!)
fi

if ! jack_lsp >/dev/null 2>&1; then
    jackd --no-realtime -n "$JACK_DEFAULT_SERVER" -d dummy -r 48000 -p 1024 -C 2 -P 2 >"/tmp/zun-jackd-$JACK_DEFAULT_SERVER.log" 2>&1 &
    zun_service_pids+=($!)
    for _ in $(seq 300); do jack_lsp >/dev/null 2>&1 && break; sleep 0.1; done
    jack_lsp >/dev/null 2>&1 || { echo "== the JACK server $JACK_DEFAULT_SERVER did not start:"; tail -20 "/tmp/zun-jackd-$JACK_DEFAULT_SERVER.log"; }
fi
