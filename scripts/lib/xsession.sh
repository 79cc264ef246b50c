# Sourced by the reliability scripts (flood, hostile-owners, disk-full): a
# private Xvfb display and private data and settings folders, removed on exit.
#   xs_start           starts Xvfb, exports DISPLAY and fresh XDG_* folders under $XS_TMP
#   xs_history_index   the history's index file (empty until the first capture)
#   xs_cleanup         stops what xs_start started (installed as the EXIT trap)

XS_TMP=$(mktemp -d /tmp/tessaro-rel.XXXXXX)
XS_PIDS=()

xs_cleanup() {
    local pid
    for pid in "${XS_PIDS[@]}"; do kill "$pid" 2>/dev/null || true; done
    for pid in "${XS_PIDS[@]}"; do wait "$pid" 2>/dev/null || true; done
    if [ -n "${XS_KEEP:-}" ]; then echo "kept $XS_TMP"; else rm -rf "$XS_TMP"; fi
}
trap xs_cleanup EXIT

xs_start() {
    command -v Xvfb >/dev/null || { echo "Xvfb is not installed" >&2; exit 1; }
    local fifo="$XS_TMP/displayfd"
    mkfifo "$fifo"
    Xvfb -displayfd 3 -nolisten tcp -screen 0 1024x768x24 3>"$fifo" 2>"$XS_TMP/xvfb.log" &
    XS_PIDS+=($!)
    local number
    read -r -t 20 number <"$fifo" || { echo "Xvfb did not start" >&2; exit 1; }
    export DISPLAY=":$number"
    export XDG_DATA_HOME="$XS_TMP/data" XDG_CONFIG_HOME="$XS_TMP/config"
    export XDG_RUNTIME_DIR="$XS_TMP/runtime" HOME="$XS_TMP/home"
    mkdir -p "$XDG_DATA_HOME" "$XDG_CONFIG_HOME" "$HOME"
    mkdir -m 0700 -p "$XDG_RUNTIME_DIR"
    unset TESSARO_MACHINE_REG
}

xs_history_index() {
    find "$XDG_DATA_HOME" -ipath '*/Clipboard/fat.ini' 2>/dev/null | head -1
}

# Peak resident memory of a running process in kB.
xs_peak_rss() {
    awk '/^VmHWM:/ { print $2 }' "/proc/$1/status" 2>/dev/null || echo 0
}
