#!/usr/bin/env bash
# Starts what the GUI and audio tests need: a virtual display with a window
# manager, and a JACK server on its dummy backend. Source it; it exports
# DISPLAY and JACK_DEFAULT_SERVER and registers cleanup on exit. When a
# service does not start it says which, shows the end of its log and returns
# 1 (use it as: source scripts/test-services.sh || exit 1).
#   ZUN_DISPLAY   display number (default :99)
#   ZUN_JACK_NAME JACK server name (default zuntest)
set -u

export DISPLAY="${ZUN_DISPLAY:-:99}"
export JACK_DEFAULT_SERVER="${ZUN_JACK_NAME:-zuntest}"
export JACK_NO_AUDIO_RESERVATION=1
# The server's log, where it reports every cycle a client missed (an xrun); the
# end-to-end harness reads it.
export ZUN_JACKD_LOG="/tmp/zun-jackd-$JACK_DEFAULT_SERVER.log"
zun_service_pids=()

# A service stopped by its signal reports it on wait; that is how it should
# end, so a script under set -e that sourced this one keeps its own status.
zun_stop_services() {
    for pid in "${zun_service_pids[@]}"; do kill -TERM "$pid" 2>/dev/null || true; done
    for pid in "${zun_service_pids[@]}"; do wait "$pid" 2>/dev/null || true; done
}
trap zun_stop_services EXIT

# Xvfb's own screen mode carries no timing, so the display reports no refresh
# rate and JUCE 7.0.5 runs each window's vertical-blank timer, which sends out
# the waiting repaints, at a 100 Hz fallback; a monitor reports its rate.
# zun_display_rate HZ gives the virtual display a mode of its own size that runs
# at HZ, as a monitor's does; 0 goes back to Xvfb's own mode. It fails (status 1,
# saying why on stderr) when the mode could not be set, and it acts only on a
# display these services started, which runs with -noreset: a server that
# resets when its last client leaves would forget the mode as xrandr exits.
zun_display_width=1280
zun_display_height=1024
zun_display_started=0

zun_display_rate() {
    local hz=$1 output
    (( zun_display_started )) || { echo "== $DISPLAY was already running: its refresh rate is left as it is" >&2; return 1; }
    command -v xrandr >/dev/null || { echo "== xrandr is missing: the virtual display reports no refresh rate" >&2; return 1; }
    output=$(xrandr 2>/dev/null | awk '/ connected/ { print $1; exit }') || output=
    [ -n "$output" ] || { echo "== xrandr found no output on $DISPLAY" >&2; return 1; }
    local name="${zun_display_width}x${zun_display_height}"
    if [ "$hz" != 0 ]; then
        # A monitor's blanking around the picture; a client reads only the rate,
        # the pixel clock over the totals.
        local w=$zun_display_width h=$zun_display_height
        local htotal=$((w + 160)) vtotal=$((h + 30)) clock
        name="zun-${hz}hz"
        clock=$(awk -v a=$htotal -v b=$vtotal -v r="$hz" 'BEGIN { printf "%.6f", a * b * r / 1e6 }')
        if ! xrandr 2>/dev/null | grep -q "^ *$name "; then
            xrandr --newmode "$name" "$clock" $w $((w + 48)) $((w + 80)) $htotal $h $((h + 3)) $((h + 10)) $vtotal +hsync -vsync 2>/dev/null
            xrandr --addmode "$output" "$name" 2>/dev/null
        fi
    fi
    xrandr --output "$output" --mode "$name" >&2 || { echo "== the virtual display's mode $name could not be set" >&2; return 1; }
}

# Stops with one message, and status 1 from source, when a service does not
# come up: every test that needs it would otherwise fail for a reason its own
# output does not show.
zun_service_failed() {   # what, log
    echo "== FAILED: $1 did not start; the end of its log ($2):" >&2
    tail -20 "$2" >&2
    zun_stop_services
    zun_service_pids=()
}

if ! xdpyinfo >/dev/null 2>&1; then
    zun_xvfb_log="/tmp/zun-xvfb${DISPLAY#:}.log"
    Xvfb "$DISPLAY" -screen 0 "${zun_display_width}x${zun_display_height}x24" -nolisten tcp -noreset >"$zun_xvfb_log" 2>&1 &
    zun_service_pids+=($!)
    zun_display_started=1
    for _ in $(seq 300); do xdpyinfo >/dev/null 2>&1 && break; kill -0 "$!" 2>/dev/null || break; sleep 0.1; done
    if ! xdpyinfo >/dev/null 2>&1; then
        zun_service_failed "the virtual display $DISPLAY (Xvfb)" "$zun_xvfb_log"
        return 1 2>/dev/null || exit 1
    fi
    zun_display_rate 60 || true
    zun_openbox_log="/tmp/zun-openbox${DISPLAY#:}.log"
    openbox >"$zun_openbox_log" 2>&1 &
    zun_service_pids+=($!)
    # wmctrl answers only once a window manager runs on the display.
    for _ in $(seq 300); do wmctrl -m >/dev/null 2>&1 && break; kill -0 "$!" 2>/dev/null || break; sleep 0.1; done
    if ! wmctrl -m >/dev/null 2>&1; then
        zun_service_failed "the window manager on $DISPLAY (openbox)" "$zun_openbox_log"
        return 1 2>/dev/null || exit 1
    fi
fi

if ! jack_lsp >/dev/null 2>&1; then
    zun_jackd_log="$ZUN_JACKD_LOG"
    # The server's dummy driver is the clock every recording runs by: like the
    # program under test and the recorder, it goes before the machine's other
    # work where the system allows it (as root it does; nice runs it as it is
    # otherwise). Without real-time scheduling a starved server is late to
    # every client and the recordings show it.
    nice -n -10 jackd --no-realtime -n "$JACK_DEFAULT_SERVER" -d dummy -r 48000 -p 1024 -C 2 -P 2 >"$zun_jackd_log" 2>&1 &
    zun_service_pids+=($!)
    for _ in $(seq 300); do jack_lsp >/dev/null 2>&1 && break; kill -0 "$!" 2>/dev/null || break; sleep 0.1; done
    if ! jack_lsp >/dev/null 2>&1; then
        zun_service_failed "the JACK server $JACK_DEFAULT_SERVER" "$zun_jackd_log"
        return 1 2>/dev/null || exit 1
    fi
fi
