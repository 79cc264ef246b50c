#!/bin/bash
# How many X connections the running program holds.
#
# Starts a private Xvfb with openbox, runs `tessaro` over private folders until
# its window is up, and counts the program's Unix sockets whose peer is a
# socket the X server accepted on its listening socket (ss -xp). Qt's own
# connection is one of them.
#
# Usage: bench/x11/count_x_connections.sh [build/bin/tessaro]
set -euo pipefail
BIN=$(realpath "${1:-build/bin/tessaro}")
DPY=${DPY:-:87}
ROOT=$(mktemp -d)
mkdir -m 700 "$ROOT/runtime"
cleanup() {
    kill "${APP:-}" "${WM:-}" "${XV:-}" 2>/dev/null || true
    wait 2>/dev/null || true
    rm -rf "$ROOT"
}
trap cleanup EXIT
Xvfb "$DPY" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
XV=$!
for _ in $(seq 100); do xdpyinfo -display "$DPY" >/dev/null 2>&1 && break; sleep 0.1; done
DISPLAY=$DPY openbox >/dev/null 2>&1 &
WM=$!
sleep 1
DISPLAY=$DPY XDG_DATA_HOME=$ROOT/data XDG_CONFIG_HOME=$ROOT/config XDG_STATE_HOME=$ROOT/state \
    XDG_RUNTIME_DIR=$ROOT/runtime QT_QPA_PLATFORM=xcb "$BIN" >/dev/null 2>&1 &
APP=$!
for _ in $(seq 200); do
    DISPLAY=$DPY xdotool search --pid "$APP" >/dev/null 2>&1 && break
    sleep 0.1
done
sleep 1
# The server's ends of its accepted connections: sockets of the X server's
# process; their peers are the clients' ends.
SS=$(ss -xpn)
server_peers=$(echo "$SS" | awk -v pid="pid=$XV," '$0 ~ pid { print $8 }' | sort -u)
client_inodes=$(echo "$SS" | awk -v pid="pid=$APP," '$0 ~ pid { print $6 }' | sort -u)
count=$(comm -12 <(echo "$server_peers") <(echo "$client_inodes") | grep -c . || true)
echo "tessaro (pid $APP) holds $count X connections"
