# kdz-video on a short replay: the file's streams, size, frame count and length as ffprobe reads them, and the
# announcer's calls in its sound track at the battle frames that played them. Needs no display and no sound card.
set -u
BUILD=${2:?build folder}
case "$BUILD" in /*) ;; *) BUILD="$PWD/$BUILD" ;; esac
here=$(cd "$(dirname "$0")" && pwd)
TOOL="$BUILD/tools/video/kdz-video"
[ -x "$TOOL" ] || { echo "FAIL: no kdz-video at $TOOL" >&2; exit 1; }
for t in ffprobe ffmpeg python3; do command -v $t >/dev/null || { echo "FAIL: missing tool $t" >&2; exit 1; }; done
WORK=$(mktemp -d "${TMPDIR:-/tmp}/kdz-video.XXXXXX")
trap 'rm -rf "$WORK"' EXIT
cd "$WORK" || exit 1
fail() { echo "FAIL: $*" >&2; for f in out.txt err.txt; do [ -f $f ] && { echo "--- $f ---" >&2; tail -n 20 $f >&2; }; done; exit 1; }

# The game's folder: the sounds of the default pack and the font; no models (the test is about the file, not looks).
mkdir -p game/font/FAMania game/replay
cp /usr/share/fonts/truetype/dotgothic16/DotGothic16-Regular.ttf game/font/FAMania/FAMania2.6.TTF 2>/dev/null
bash "$here/../../tools/assetgen/pack_30_sounds.sh" "$BUILD" game >pack.log 2>&1 || fail "the sound pack: $(tail -n 3 pack.log)"
# Voices alone, so each call can be found in the track; Red starts with no hit points and loses every round at once.
printf '[General]\nBGM_VOLUME=0\nSE_VOLUME=0\nVOICE_VOLUME=100\n[Gameplay]\nPLAYER1_HP=0\nPLAYER2_HP=100\n' >game/option.ini
head -c 1 /dev/zero >game/replay/replay_data.dat
printf '[Match]\nRULES=1\nPLAYER1_HP=0\nPLAYER2_HP=100\n' >game/replay/replay_data.txt

# probe FILE: "width height frames video_seconds audio_codec audio_seconds" of the first video and audio streams.
probe() {
  local v a
  v=$(ffprobe -v error -count_frames -select_streams v:0 -show_entries stream=width,height,nb_read_frames,duration \
    -of default=nw=1 "$1")
  a=$(ffprobe -v error -select_streams a:0 -show_entries stream=codec_name,duration -of default=nw=1 "$1")
  key() { sed -n "s/^$1=//p" | head -n 1; }
  # WebM keeps no length per stream: there the file's length stands for both.
  local whole vd ad
  whole=$(ffprobe -v error -show_entries format=duration -of csv=p=0 "$1")
  vd=$(key duration <<<"$v"); [ "$vd" = N/A ] && vd="$whole~"
  ad=$(key duration <<<"$a"); [ "$ad" = N/A ] && ad=$whole
  echo "$(key width <<<"$v") $(key height <<<"$v") $(key nb_read_frames <<<"$v") $vd $(key codec_name <<<"$a") $ad"
}

# check FILE VIDEO_CODEC AUDIO_CODEC: the numbers the tool printed against what ffprobe reads.
check() {
  local frames w h n vd ac ad
  frames=$(sed -n 's/^video: .*, \([0-9]*\) frames, .*/\1/p' out.txt)
  [ -n "$frames" ] || fail "the tool did not say how many frames"
  read -r w h n vd ac ad < <(probe "$1")
  [ "$w $h" = "800 600" ] || fail "$1 is ${w}x$h"
  [ "$n" = "$frames" ] || fail "$1 holds $n frames, not $frames"
  [ "$(ffprobe -v error -select_streams v:0 -show_entries stream=codec_name -of csv=p=0 "$1")" = "$2" ] || fail "$1: no $2"
  [ "$ac" = "$3" ] || fail "$1: audio '$ac', not $3"
  # The video stream's own length is exact; the file's (marked ~) also holds the sound's last, padded audio frame.
  local tol=0.0005
  case "$vd" in *~) vd=${vd%~}; tol=0.03 ;; esac
  awk -v d="$vd" -v n="$frames" -v t=$tol 'BEGIN { exit !(d - n * 0.016 < t && n * 0.016 - d < t) }' ||
    fail "$1: video lasts $vd s, not $frames x 16 ms"
  awk -v d="$ad" -v n="$frames" 'BEGIN { exit !(d - n * 0.016 < 0.03 && n * 0.016 - d < 0.03) }' ||
    fail "$1: sound lasts $ad s, not $frames x 16 ms"
  echo "$1: ${w}x$h, $n frames, video $vd s, $ac sound $ad s" >&2
}

# Two rounds as MP4, with the battle frame of every sound.
timeout -k 5 300 "$TOOL" --game game --rounds 1-2 --cues --quiet game/replay/replay_data.dat clip.mp4 >out.txt 2>err.txt ||
  fail "kdz-video exited $?"
grep -q "starting hit points Red 0, Blue 100 (from the replay's record" out.txt || fail "the replay's record was not used"
check clip.mp4 h264 aac

# Each round call starts in the track where its battle frame is: the first loud sample after the call's time comes
# within 5 ms of where the call's own file has its first loud sample (a round call follows the quiet pause, and the
# voices play at full volume, so the file's samples and the track's are alike).
ffmpeg -v error -y -i clip.mp4 -ac 1 -ar 48000 -f s16le clip.raw || fail "cannot decode the sound track"
grep '^sound: .*/voice/round' out.txt | sed 's/.*video \([0-9.]*\) s: \(.*\)/\1 \2/' >calls.txt
[ "$(wc -l <calls.txt)" = 2 ] || fail "not two round calls in two rounds: $(cat calls.txt)"
python3 - clip.raw calls.txt game <<'PY' || fail "a round call is not at its battle frame"
import array, sys, wave
LOUD = 1000
s = array.array("h"); s.frombytes(open(sys.argv[1], "rb").read())
ok = True
for line in open(sys.argv[2]):
    t, path = line.split()
    with wave.open(sys.argv[3] + "/" + path) as w:
        ch, rate = w.getnchannels(), w.getframerate()
        src = array.array("h"); src.frombytes(w.readframes(w.getnframes()))
    lead = next(i for i in range(0, len(src), ch) if abs(src[i]) > LOUD) / ch / rate
    due = float(t) + lead
    at = round(due * 48000)
    onset = next((i for i in range(max(0, at - 2400), min(len(s), at + 2400)) if abs(s[i]) > LOUD), None)
    off = None if onset is None else (onset - at) / 48.0
    print(f"{path}: battle-frame time {float(t):.3f} s, loud from {due:.4f} s in the file, "
          f"in the track {'never' if onset is None else f'{onset / 48000:.4f} s ({off:+.2f} ms)'}", file=sys.stderr)
    ok = ok and off is not None and abs(off) <= 5
sys.exit(0 if ok else 1)
PY

# One round as WebM.
timeout -k 5 300 "$TOOL" --game game --rounds 1 --quiet game/replay/replay_data.dat clip.webm >out.txt 2>err.txt ||
  fail "kdz-video (WebM) exited $?"
check clip.webm vp9 opus

# Refusals: another extension, a round the match does not have, a replay that is a folder.
timeout -k 5 60 "$TOOL" --game game game/replay/replay_data.dat clip.avi >out.txt 2>err.txt
[ $? = 2 ] || fail "an .avi name was not refused with 2"
timeout -k 5 60 "$TOOL" --game game --rounds 9 game/replay/replay_data.dat clip.mp4 >out.txt 2>err.txt
[ $? = 2 ] && grep -q "has no round 9" err.txt || fail "round 9 of a five-round match was not refused"
timeout -k 5 60 "$TOOL" --game game game/replay clip.mp4 >out.txt 2>err.txt
[ $? = 1 ] && grep -q "it is a folder" err.txt || fail "a folder as the replay was not refused"

# A stop: TERM a second into a render of the whole match ends the tool within the next second (else timeout's KILL
# gives 137) with 128 + 15; nothing comes to stand under the video's name (a file already there stays as it was) and
# no scratch file is left.
printf 'the last video' >kept.mp4
for name in kept.mp4 new.mp4; do
  timeout --preserve-status -s TERM -k 1 1 "$TOOL" --game game --quiet game/replay/replay_data.dat "$name" >out.txt 2>err.txt
  rc=$?
  [ $rc = 143 ] || fail "kdz-video under timeout -s TERM exited $rc, not 143 (137: it did not end within a second)"
  grep -q "^kdz-video: .*nothing was written under its name" err.txt || fail "the stop was not reported"
done
[ "$(cat kept.mp4)" = "the last video" ] || fail "the video already under the name was changed"
[ ! -e new.mp4 ] || fail "a stopped render left a file under the video's name"
ls | grep -q partial && fail "a scratch file was left: $(ls)"

# The tool's arguments: --help and --version on stdout with 0, a wrong one named on stderr with 2.
"$TOOL" --help >out.txt 2>err.txt && grep -q "^usage: kdz-video" out.txt && [ ! -s err.txt ] || fail "--help"
"$TOOL" --version >out.txt 2>err.txt && grep -q "^kdz-video (KavroDumbraxZELVANO)" out.txt || fail "--version"
"$TOOL" --bogus x.dat y.mp4 >out.txt 2>err.txt; rc=$?
[ $rc = 2 ] && grep -q -- "--bogus" err.txt && [ ! -s out.txt ] || fail "--bogus: exit $rc"
echo "PASS e2e_video_export" >&2
