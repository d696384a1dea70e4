# Helpers for the end-to-end tests: Xvfb, a working folder, the game under timeout, xdotool keys, screenshots.
#
# A test script is called as `bash e2e_x.sh GAME_EXE BUILD_DIR` and starts with:
#   . "$(dirname "$0")/lib.sh"
#   e2e_init "$@"            # checks the tools, makes $WORK (a temporary working folder), cleans up on exit
#   e2e_start_xvfb           # a private X server on a display it picks itself; exports DISPLAY
#   e2e_write_ini SHOW_FPS=1 # option.ini in $WORK (keys not given are 0; SCENE_SCALE is 100: pictures at full scale)
#   e2e_start_game           # the game in $WORK under timeout -k; GAME_PID
#   e2e_wait_window          # WINDOW: the game's window id
#   e2e_key Escape           # keys through XTEST to the focused game window
#   e2e_wait_frames 180      # until the versus record $RECORD holds 180 battle frames (E2E_WAIT_SECONDS, 20)
#   e2e_wait_exit            # GAME_RC: the game's exit code
#   e2e_pass                 # or e2e_fail "message"
# The font is copied into $WORK/font/FAMania/FAMania2.6.TTF and $WORK/replay/ exists, so no message box appears.

E2E_FONT_SRC=${E2E_FONT_SRC:-/usr/share/fonts/truetype/dotgothic16/DotGothic16-Regular.ttf}
# A game built with the sanitizers reports leaks at exit; the GL driver's own known leaks are left out, so that one
# of ours fails the run (the suppression file lies beside the tests).
E2E_LSAN_SUPP="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)/lsan.supp"
export LSAN_OPTIONS="suppressions=$E2E_LSAN_SUPP${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
E2E_TITLE="KavroDumbraxZELVANO"
GAME_PID=""
XVFB_PID=""
WINDOW=""
GAME_RC=""

e2e_log() { echo "[e2e $(date +%T)] $*" >&2; }

e2e_fail() {
  e2e_log "FAIL: $*"
  [ -n "${WORK:-}" ] && [ -f "$WORK/game.log" ] && { echo "--- game output ---" >&2; tail -n 30 "$WORK/game.log" >&2; }
  exit 1
}

e2e_pass() { e2e_log "PASS ${E2E_NAME:-}"; exit 0; }

e2e_cleanup() {
  if [ -n "$GAME_PID" ] && kill -0 "$GAME_PID" 2>/dev/null; then
    kill "$GAME_PID" 2>/dev/null; sleep 0.3; kill -9 "$GAME_PID" 2>/dev/null
  fi
  if [ -n "$XVFB_PID" ] && kill -0 "$XVFB_PID" 2>/dev/null; then
    kill "$XVFB_PID" 2>/dev/null; wait "$XVFB_PID" 2>/dev/null
  fi
  if [ -n "${WORK:-}" ] && [ -d "$WORK" ] && [ -z "${E2E_KEEP:-}" ]; then rm -rf "$WORK"; fi
}

# e2e_init GAME_EXE BUILD_DIR: checks tools and the font, makes $WORK.
e2e_init() {
  GAME=${1:?game executable}
  BUILD=${2:-.}
  E2E_NAME=$(basename "$0" .sh)
  case "$GAME" in /*) ;; *) GAME="$PWD/$GAME" ;; esac
  [ -x "$GAME" ] || e2e_fail "no game executable at $GAME"
  for tool in Xvfb xdotool import convert timeout; do
    command -v "$tool" >/dev/null || e2e_fail "missing tool: $tool"
  done
  [ -f "$E2E_FONT_SRC" ] || e2e_fail "missing font $E2E_FONT_SRC (fonts-dotgothic16)"
  WORK=$(mktemp -d "${TMPDIR:-/tmp}/kdz-e2e.XXXXXX")
  trap e2e_cleanup EXIT
  mkdir -p "$WORK/font/FAMania" "$WORK/replay"
  cp "$E2E_FONT_SRC" "$WORK/font/FAMania/FAMania2.6.TTF"
  e2e_write_ini
}

# e2e_copy_assets DIR: copies an asset pack (model/, effect/, sound/ ...) into $WORK, keeping $WORK's font.
e2e_copy_assets() {
  [ -d "$1" ] || e2e_fail "no asset folder $1"
  cp -r "$1"/. "$WORK"/
}

# e2e_write_ini [KEY=VALUE ...]: writes $WORK/option.ini with every key 0 unless given.
e2e_write_ini() {
  local k v line
  declare -A vals=([FULL_SCREEN]=0 [BGM_VOLUME]=0 [SE_VOLUME]=0 [VOICE_VOLUME]=0 [SHOW_FPS]=0 [SCENE_SCALE]=100
    [PLAYER1_HP]=1000 [PLAYER2_HP]=1000 [MOVE_CAMERA]=0 [SHOW_EFFECT]=0)
  for line in "$@"; do k=${line%%=*}; v=${line#*=}; vals[$k]=$v; done
  {
    echo "[General]"
    for k in FULL_SCREEN BGM_VOLUME SE_VOLUME VOICE_VOLUME SHOW_FPS SCENE_SCALE; do echo "$k=${vals[$k]}"; done
    echo "[Gameplay]"
    for k in PLAYER1_HP PLAYER2_HP MOVE_CAMERA SHOW_EFFECT; do echo "$k=${vals[$k]}"; done
  } > "$WORK/option.ini"
}

# e2e_start_xvfb [WxHxDEPTH]: starts a private Xvfb (a 1024x768x24 screen unless given) on a display it picks itself
# (-displayfd: the server takes a number that no other server holds and writes it once it is listening); exports
# DISPLAY. -noreset: the server does not reset when its last client leaves, so a game started right after another one
# has ended finds it answering.
e2e_start_xvfb() {
  local number="$WORK/xvfb.display" n="" tries screen=${1:-1024x768x24}
  : >"$number"
  Xvfb -displayfd 3 -screen 0 "$screen" -nolisten tcp -noreset 3>"$number" >"$WORK/xvfb.log" 2>&1 &
  XVFB_PID=$!
  for tries in $(seq 1 200); do
    n=$(tr -dc 0-9 <"$number")
    [ -n "$n" ] && break
    kill -0 "$XVFB_PID" 2>/dev/null || break
    sleep 0.05
  done
  if [ -z "$n" ] || ! kill -0 "$XVFB_PID" 2>/dev/null; then
    XVFB_PID=""
    e2e_fail "Xvfb did not start: $(tail -n 3 "$WORK/xvfb.log")"
  fi
  export DISPLAY=":$n"
  DISPLAY=":$n" xdpyinfo >/dev/null 2>&1 || e2e_fail "Xvfb on $DISPLAY does not answer"
  e2e_log "Xvfb on $DISPLAY"
}

# e2e_start_game [SECONDS] [ENV=VALUE ...]: starts the game in $WORK under timeout -k (default 60 s).
e2e_start_game() {
  local limit=${1:-60}
  [ $# -gt 0 ] && shift
  ( cd "$WORK" && exec env "$@" timeout -k 5 "$limit" "$GAME" ) >"$WORK/game.log" 2>&1 &
  GAME_PID=$!
}

# e2e_wait_window [SECONDS]: waits for a visible window titled like the game; sets WINDOW.
e2e_wait_window() {
  local limit=${1:-20} i
  for i in $(seq 1 $((limit * 10))); do
    WINDOW=$(xdotool search --onlyvisible --name "^${E2E_TITLE}\$" 2>/dev/null | head -n 1)
    [ -n "$WINDOW" ] && return 0
    kill -0 "$GAME_PID" 2>/dev/null || e2e_fail "the game ended before its window appeared"
    sleep 0.1
  done
  e2e_fail "no window titled $E2E_TITLE within ${limit}s"
}

# e2e_window_geometry: prints "WIDTH HEIGHT" of $WINDOW.
e2e_window_geometry() {
  xdotool getwindowgeometry --shell "$WINDOW" | awk -F= '/^WIDTH/{w=$2} /^HEIGHT/{h=$2} END{print w, h}'
}

# e2e_window_origin: prints "X Y" of $WINDOW's top-left corner on the root window.
e2e_window_origin() {
  xdotool getwindowgeometry --shell "$WINDOW" | awk -F= '/^X=/{x=$2} /^Y=/{y=$2} END{print x, y}'
}

# e2e_key KEY...: focuses the game window and sends each key as a press and release (XTEST).
e2e_key() {
  xdotool windowfocus --sync "$WINDOW" 2>/dev/null || xdotool windowfocus "$WINDOW" 2>/dev/null
  local k
  for k in "$@"; do xdotool key --delay 60 "$k"; sleep 0.05; done
}

# e2e_key_hold KEY SECONDS: holds a key down for a while.
e2e_key_hold() {
  xdotool windowfocus "$WINDOW" 2>/dev/null
  xdotool keydown "$1"; sleep "$2"; xdotool keyup "$1"
}

# e2e_screenshot FILE.png: the whole root window.
# e2e_frames: battle frames played so far (the versus record $RECORD puts one byte a frame on disk as it goes).
e2e_frames() { stat -c %s "$RECORD" 2>/dev/null || echo 0; }
# e2e_wait_frames N: waits until the record holds at least N battle frames, for E2E_WAIT_SECONDS (20) at most.
e2e_wait_frames() {
  local i
  for i in $(seq 1 $((${E2E_WAIT_SECONDS:-20} * 20))); do
    [ "$(e2e_frames)" -ge "$1" ] && return 0
    kill -0 "$GAME_PID" 2>/dev/null || e2e_fail "the game ended while waiting for battle frame $1"
    sleep 0.05
  done
  e2e_fail "the match did not reach battle frame $1 (at $(e2e_frames))"
}
# e2e_battle_shown: 1 when the red gauge's black frame is on screen (a battle), 0 when it is not (the title).
e2e_battle_shown() {
  local shot="$WORK/shot.png" x y
  read -r x y < <(e2e_window_origin)
  e2e_screenshot "$shot"
  [ "$(e2e_pixel "$shot" $((x + 49)) $((y + 24)))" = "000000" ] && echo 1 || echo 0
}

e2e_screenshot() { import -window root "$1" 2>/dev/null || e2e_fail "screenshot failed"; }

# e2e_pixel FILE.png X Y: prints the pixel's colour as RRGGBB (hex, upper case).
e2e_pixel() {
  convert "$1" -crop "1x1+$2+$3" +repage -depth 8 txt:- | awk 'NR==2 { for (i = 1; i <= NF; i++) if ($i ~ /^#/) { print substr($i, 2, 6); exit } }'
}

# e2e_count_colour FILE.png X Y W H RRGGBB: prints how many pixels of the rectangle have exactly that colour.
e2e_count_colour() {
  convert "$1" -crop "${4}x${5}+$2+$3" +repage -depth 8 txt:- | grep -ci "#$6" || true
}

# e2e_wait_exit [SECONDS]: waits for the game to end; sets GAME_RC (124 or 137: timeout killed it).
e2e_wait_exit() {
  local limit=${1:-20} i
  for i in $(seq 1 $((limit * 10))); do
    if ! kill -0 "$GAME_PID" 2>/dev/null; then
      wait "$GAME_PID"; GAME_RC=$?
      GAME_PID=""
      return 0
    fi
    sleep 0.1
  done
  e2e_fail "the game did not end within ${limit}s"
}

# e2e_close_window: asks $WINDOW to close the way a window manager's close button does (WM_DELETE_WINDOW), through
# libX11 from python3's ctypes, since xdotool's windowclose destroys the window instead.
e2e_close_window() {
  command -v python3 >/dev/null || e2e_fail "missing tool: python3"
  python3 - "$WINDOW" <<'PY' || e2e_fail "could not send WM_DELETE_WINDOW"
import ctypes, ctypes.util, sys
x = ctypes.CDLL(ctypes.util.find_library("X11") or "libX11.so.6")
x.XOpenDisplay.restype = ctypes.c_void_p
x.XOpenDisplay.argtypes = [ctypes.c_char_p]
x.XInternAtom.restype = ctypes.c_ulong
x.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
x.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long, ctypes.c_void_p]
x.XFlush.argtypes = [ctypes.c_void_p]
x.XCloseDisplay.argtypes = [ctypes.c_void_p]
class ClientMessage(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", ctypes.c_ulong), ("message_type", ctypes.c_ulong),
                ("format", ctypes.c_int), ("l", ctypes.c_long * 5), ("pad", ctypes.c_long * 16)]
d = x.XOpenDisplay(None)
if not d:
    sys.exit(1)
e = ClientMessage()
e.type = 33  # ClientMessage
e.window = int(sys.argv[1])
e.message_type = x.XInternAtom(d, b"WM_PROTOCOLS", 0)
e.format = 32
e.l[0] = x.XInternAtom(d, b"WM_DELETE_WINDOW", 0)
e.l[1] = 0  # CurrentTime
x.XSendEvent(d, e.window, 0, 0, ctypes.byref(e))
x.XFlush(d)
x.XCloseDisplay(d)
PY
}
