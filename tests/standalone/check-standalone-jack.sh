#!/usr/bin/env bash
# Starts a private JACK server with the dummy driver and the Standalone on a virtual X server,
# with a fresh home that holds no audio settings (only the input unmuted). Checks that the
# Standalone chose JACK by itself, registered its ports under its own name and left them
# unconnected; then connects a click to its inputs, records its outputs and checks that each
# click comes back with a reverb tail that lasts long after the click has ended.
#
# Usage: check-standalone-jack.sh STANDALONE XVFB_RUN JACKD JACK_LSP JACK_CONNECT JACK_METRO JACK_REC PYTHON3
set -euo pipefail

# Everything below runs on a virtual X server of its own, away from the numbers the other
# window tests use; xvfb-run stops the server when the script ends.
if [[ -z ${SOLVANE_JACK_CHECK_DISPLAY:-} ]]; then
    SOLVANE_JACK_CHECK_DISPLAY=1 exec "$2" -a -n 200 -s "-screen 0 1280x1024x24 -nolisten tcp" bash "$0" "$@"
fi

app=$1 jackd=$3 jack_lsp=$4 jack_connect=$5 jack_metro=$6 jack_rec=$7 python3=$8
client="Solvane Plate Reverb"
ports=("$client:in_1" "$client:in_2" "$client:out_1" "$client:out_2")
bpm=30
click="click:${bpm}_bpm"

work=$(mktemp -d)
pids=()

cleanup() {
    local pid
    for pid in "${pids[@]}"; do
        kill "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
    done
    rm -rf "$work"
}
trap cleanup EXIT

source "$(dirname "${BASH_SOURCE[0]}")/../support/check-script.sh"

# A server of this run's own: no other JACK client on the machine sees it, and no client started
# here falls back to starting a server of its own.
export JACK_DEFAULT_SERVER="solvane-jack-check-$$" JACK_NO_START_SERVER=1
"$jackd" --no-realtime --name "$JACK_DEFAULT_SERVER" -d dummy -r 48000 -p 512 >"$work/jackd.log" 2>&1 &
pids+=($!)
retry 50 "$jack_lsp" >/dev/null 2>&1 || fail "the JACK server did not start"

mkdir -p "$work/home/.config"
cat >"$work/home/.config/$client.settings" <<'SETTINGS'
<?xml version="1.0" encoding="UTF-8"?>
<PROPERTIES>
  <VALUE name="shouldMuteInput" val="0"/>
</PROPERTIES>
SETTINGS
HOME="$work/home" "$app" >"$work/standalone.log" 2>&1 &
pids+=($!)
app_pid=$!

has_all_ports() {
    kill -0 "$app_pid" 2>/dev/null || fail "the Standalone exited"
    local listed port
    listed=$("$jack_lsp" 2>/dev/null) || return 1
    for port in "${ports[@]}"; do
        grep -qxF "$port" <<<"$listed" || return 1
    done
}
retry 150 has_all_ports || fail "the Standalone did not register ${ports[*]} with JACK"
echo "jack_lsp -c:"
"$jack_lsp" -c | sed 's/^/  /'

# jack_lsp -c lists each port's connections indented below it.
connections=$("$jack_lsp" -c "$client" | grep -c '^ ' || true)
((connections == 0)) || fail "the Standalone connected its ports by itself"

"$jack_metro" --name click --bpm "$bpm" --frequency 1000 --duration 10 --amplitude 0.5 >"$work/metro.log" 2>&1 &
pids+=($!)
retry 50 "$jack_lsp" "$click" >/dev/null 2>&1 || fail "the click did not start"
"$jack_connect" "$click" "$client:in_1"
"$jack_connect" "$click" "$client:in_2"

# Two seconds between clicks, five recorded: at least two whole clicks with their tails. The
# recorder connects itself to the ports it is given.
"$jack_rec" -f "$work/through.wav" -d 5 "$click" "$client:out_1" "$client:out_2" >"$work/rec.log" 2>&1 \
    || fail "recording the Standalone's outputs failed"
kill -0 "$app_pid" 2>/dev/null || fail "the Standalone exited while it was played through"

"$python3" - "$work/through.wav" <<'MEASURE' || fail "the Standalone's outputs carry no reverb tail after the clicks"
import math, struct, sys, wave

# Channels: the click as sent, then the Standalone's left and right outputs.
with wave.open(sys.argv[1]) as recording:
    rate, frames = recording.getframerate(), recording.getnframes()
    assert recording.getnchannels() == 3 and recording.getsampwidth() == 2
    samples = struct.unpack("<%dh" % (3 * frames), recording.readframes(frames))

def level(channel, start, end):
    values = samples[3 * start + channel : 3 * end : 3]
    return math.sqrt(sum(v * v for v in values) / len(values)) / 32768

# A click lasts 10 ms; from a quarter of a second after it starts, only the reverb is left.
onsets = [i for i in range(1, frames) if samples[3 * i] != 0 and samples[3 * (i - 1)] == 0
          and all(v == 0 for v in samples[3 * max(0, i - rate // 10) : 3 * i : 3])]
tails = []
for onset in onsets:
    start, end = onset + rate // 4, onset + rate
    if end <= frames:
        dry = level(0, start, end)
        wet = min(level(1, start, end), level(2, start, end))
        print("click at %.3f s: %.1f dBFS on its way in, %.1f dBFS coming back from 0.25 to 1 s after it"
              % (onset / rate, 20 * math.log10(max(level(0, onset, onset + rate // 100), 1e-9)),
                 20 * math.log10(max(wet, 1e-9))))
        tails.append(dry == 0 and wet > 1e-3)
sys.exit(0 if len(tails) >= 2 and all(tails) else 1)
MEASURE
echo "each click came back from the Standalone with a reverb tail"
