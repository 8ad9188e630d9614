#!/usr/bin/env bash
# Sets up the machine, builds everything and runs Vandrel and Talvorn3 against a
# simulated radar on loopback TCP whose GPS receiver walks north.
#
# With a display: starts the simulator and Vandrel from build-release/run/, which
# holds both programs and their settings (the Wi-Fi radar at the simulator,
# projects in run/projects/); the simulator ends with Vandrel.
# Without a display: the road of one survey on a virtual X server (Xvfb), keys
# pressed through xdotool: a new project, Create Profile, which starts Talvorn3;
# F2, the simulator's 200 traces, F2; the project saved and exported to DXF and
# KMZ. Prints the radar found, the traces recorded, the profile, project, DXF and
# KMZ files and a screenshot PNG's path, checks each file with its own reader.
# Then, once both programs have ended, the survey in 3D: the planning program
# runs offscreen in this process's stage (tests/support/survey_3d_stage) on the
# saved project, through "3D View" > "New", "Radius, m" 1, "Start
# interpolation", "Save 3D View", "Save Depth Slices" (0.1 m to 2.0 m by 0.1 m,
# as PNGs and as one container) and a picture of the window per simulated pipe;
# tests/support/check_survey_3d.py checks the model, the slices (each pipe a
# bright spot in the cut nearest its apex), the container and the pictures. Prints the profiles, volume, model, slice and picture files
# and exits non-zero naming the step that failed.
set -euo pipefail
cd "$(dirname "$0")/.."
if [ -z "${XDG_RUNTIME_DIR:-}" ]; then export XDG_RUNTIME_DIR="$(mktemp -d)"; fi
# The TCP client connects only to 127.0.0.0/8 while this is set: nothing started
# from here reaches a radar network by mistake.
export GPR_LOOPBACK_ONLY=1
# Its own build folder, optimised: the test command's folder holds a build made
# for running the tests once.
BUILD_DIR=${BUILD_DIR:-build-release}
export BUILD_DIR
./scripts/setup.sh
./scripts/build.sh -DCMAKE_BUILD_TYPE=RelWithDebInfo -DGPR_BUILD_BENCH=OFF
BUILD_DIR=$(cd "$BUILD_DIR" && pwd)
SIMULATOR="$BUILD_DIR/tests/support/radarsim/radarsim"
STAGE_3D="$BUILD_DIR/tests/support/survey_3d_stage/survey_3d_stage"
WRITE_DEFAULTS="$BUILD_DIR/tests/support/default_settings/write_default_settings"
TALVORN="$BUILD_DIR/acquisition/Talvorn3"
VANDREL="$BUILD_DIR/project/Vandrel"
# Talvorn3's main window is captioned exactly so; Vandrel's adds its name.
CAPTION="Qel Ground Penetrating Radar"
VANDREL_CAPTION="$CAPTION :: Vandrel"
# The simulated unit's GPS: trace k lies (k - 1) x 0.5 m north of this point.
GPS_WALK="48.1173,11.5167,0.5"
# Traces of the survey without a display.
TRACES=200

# Talvorn3's settings: the Wi-Fi radar at the simulator's port, profiles named
# line_1, line_2, ... (Vandrel's new project points LastFolder at its folder).
write_settings() {  # folder port
  printf '[WIFI]\r\nIP address=127.0.0.1\r\nport=%s\r\n[General]\r\nPrefixFiles=line_\r\nCountFiles=1\r\n' \
    "$2" > "$1/talvorn3.ini"
}

# Vandrel's settings: every folder it proposes is the projects folder.
write_planning_settings() {  # folder projects
  mkdir -p "$2"
  {
    printf '[General]\r\n'
    for key in LastFolderPrj LastOpenFolderPrj LastFolderDEZO LastFolder3d LastFolderScan LastFolderReport LastFolderDXF; do
      printf '%s=%s/\r\n' "$key" "$2"
    done
  } > "$1/vandrel.ini"
}

# Points the Wi-Fi radar of an existing settings file at the simulator's port,
# keeping every other key (the program writes the file as UTF-16).
point_settings_at() {  # file port
  /usr/bin/python3 - "$1" "$2" <<'PY'
import re, sys
path, port = sys.argv[1], sys.argv[2]
raw = open(path, "rb").read()
utf16 = raw.startswith(b"\xff\xfe")
text = raw[2:].decode("utf-16-le") if utf16 else raw.decode("latin-1")
lines = text.replace("\r\n", "\n").split("\n")
out, section, done = [], None, set()
def finish():
    if section == "wifi":
        for key, value in (("IP address", "127.0.0.1"), ("port", port)):
            if key not in done:
                out.append(key + "=" + value)
for line in lines:
    m = re.match(r"\s*\[(.*)\]\s*$", line)
    if m:
        finish()
        section = m.group(1).strip().lower()
    elif section == "wifi" and "=" in line:
        key = line.split("=", 1)[0].strip()
        if key.lower() in ("ip address", "port"):
            key = "IP address" if key.lower() == "ip address" else "port"
            line = key + "=" + ("127.0.0.1" if key == "IP address" else port)
            done.add(key)
    out.append(line)
finish()
if not any(re.match(r"\s*\[wifi\]\s*$", l, re.I) for l in lines):
    out += ["[WIFI]", "IP address=127.0.0.1", "port=" + port]
text = "\r\n".join(out)
open(path, "wb").write(b"\xff\xfe" + text.encode("utf-16-le") if utf16 else text.encode("latin-1"))
PY
}

# Reads the simulator's next report line into LINE; false after $1 seconds.
next_report() {
  IFS= read -r -t "$1" LINE <&"${SIM[0]}"
}

# ---- With a display: the programs for the user -----------------------------------------------
if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
  RUN_DIR="$BUILD_DIR/run"
  mkdir -p "$RUN_DIR"
  # Both programs in one folder: Vandrel starts the Talvorn3 beside it.
  cp -f "$VANDREL" "$RUN_DIR/Vandrel"
  cp -f "$TALVORN" "$RUN_DIR/Talvorn3"
  # A new recording takes the simulated ground's wave speed, 100 m/us, as on
  # the road without a display, so that the depths Talvorn3 and Vandrel show
  # are the ground's; settings the user has changed since stay.
  if [ ! -f "$RUN_DIR/bstt" ]; then
    "$WRITE_DEFAULTS" "$RUN_DIR" 100 || { echo "Talvorn3's default settings were not written" >&2; exit 1; }
  fi
  coproc SIM { exec "$SIMULATOR" tcp --interval 1 --device 8 --gps-walk "$GPS_WALK"; }
  read -r _ PORT <&"${SIM[0]}"
  if [ -f "$RUN_DIR/talvorn3.ini" ]; then
    point_settings_at "$RUN_DIR/talvorn3.ini" "$PORT"
  else
    write_settings "$RUN_DIR" "$PORT"
  fi
  [ -f "$RUN_DIR/vandrel.ini" ] || write_planning_settings "$RUN_DIR" "$RUN_DIR/projects"
  echo "Simulated radar on 127.0.0.1:$PORT; Vandrel and Talvorn3 run from $RUN_DIR"
  status=0
  "$RUN_DIR/Vandrel" "$@" || status=$?
  exec {SIM[1]}>&-
  wait "$SIM_PID" 2>/dev/null || true
  exit "$status"
fi

# ---- Without a display: the road of one survey on a virtual X server -------------------------
for tool in Xvfb xdotool unzip ogrinfo; do
  command -v "$tool" >/dev/null || { echo "$tool is missing (scripts/setup.sh installs it)" >&2; exit 1; }
done
WORK=$(mktemp -d)
PROGRAM_DIR="$WORK/program"
PROJECTS="$WORK/projects"
SCREEN_DIR="$WORK/screen"
mkdir -p "$PROGRAM_DIR" "$SCREEN_DIR" "$WORK/bin"
# Their own runtime folder: locks and endpoints apart from any other session.
mkdir -m 700 "$WORK/runtime"
export XDG_RUNTIME_DIR="$WORK/runtime"
# The shell's "open" of an exported file only notes what it was given.
OPENED="$WORK/opened"
printf '#!/bin/sh\nprintf "%%s\\n" "$*" >> "%s"\n' "$OPENED" > "$WORK/bin/xdg-open"
chmod +x "$WORK/bin/xdg-open"
XVFB_PID=""
VANDREL_PID=""
TALVORN_PID=""
stop_process() {  # pid
  if [ -n "$1" ] && kill -0 "$1" 2>/dev/null; then
    kill -TERM "$1" 2>/dev/null || true
    for _ in $(seq 100); do kill -0 "$1" 2>/dev/null || break; sleep 0.1; done
    kill -KILL "$1" 2>/dev/null || true
  fi
}
cleanup() {
  stop_process "$TALVORN_PID"
  stop_process "$VANDREL_PID"
  wait "$VANDREL_PID" 2>/dev/null || true
  if [ -n "${SIM_PID:-}" ]; then
    exec {SIM[1]}>&- 2>/dev/null || true
    wait "$SIM_PID" 2>/dev/null || true
  fi
  if [ -n "$XVFB_PID" ]; then
    kill -TERM "$XVFB_PID" 2>/dev/null || true
    wait "$XVFB_PID" 2>/dev/null || true
  fi
}
trap cleanup EXIT
fail() {  # step
  echo "FAILED: $1 (programs' output in $WORK)" >&2
  exit 1
}

# The window of this exact caption (a regular expression), shown, within $2
# seconds: its id in WINDOW.
wait_window() {  # caption seconds
  local tries=$(( $2 * 5 ))
  for _ in $(seq "$tries"); do
    WINDOW=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -n 1) || true
    [ -n "$WINDOW" ] && return 0
    sleep 0.2
  done
  return 1
}
# Keys into the window of that caption, focused first as a window manager would
# when the user clicks it; each key given its time.
keys_to() {  # caption keys...
  local caption=$1
  shift
  wait_window "$caption" 20 || return 1
  xdotool windowfocus --sync "$WINDOW" >/dev/null 2>&1 || return 1
  xdotool key --delay 150 "$@"
}
# A menu command by keys into Vandrel's window until the window that command
# opens shows (a menu opened too early for a key is closed and tried again).
menu_until() {  # expected-caption keys...
  local expected=$1
  shift
  for _ in 1 2 3; do
    keys_to "^$VANDREL_CAPTION\$" "$@" || true
    wait_window "$expected" 10 && return 0
    xdotool key Escape Escape Escape 2>/dev/null || true
  done
  return 1
}
# True once the file exists, within $2 seconds.
wait_file() {
  for _ in $(seq $(( $2 * 10 ))); do [ -s "$1" ] && return 0; sleep 0.1; done
  return 1
}

# The virtual X server picks a free display number and writes it to fd 3; its
# screen is kept in an XWD file for the screenshot.
Xvfb -displayfd 3 -screen 0 1280x900x24 -nolisten tcp -fbdir "$SCREEN_DIR" 3>"$WORK/display" 2>"$WORK/xvfb.log" &
XVFB_PID=$!
for _ in $(seq 100); do [ -s "$WORK/display" ] && break; sleep 0.1; done
[ -s "$WORK/display" ] || fail "Xvfb did not start (see $WORK/xvfb.log)"
export DISPLAY=":$(tr -d '[:space:]' < "$WORK/display")"
export QT_QPA_PLATFORM=xcb
unset WAYLAND_DISPLAY

coproc SIM { exec "$SIMULATOR" tcp --interval 1 --device 8 --limit "$TRACES" --report --gps-walk "$GPS_WALK"; }
read -r _ PORT <&"${SIM[0]}"
cp -f "$VANDREL" "$PROGRAM_DIR/Vandrel"
cp -f "$TALVORN" "$PROGRAM_DIR/Talvorn3"
write_settings "$PROGRAM_DIR" "$PORT"
# A new recording takes the simulated ground's wave speed, 100 m/us.
"$WRITE_DEFAULTS" "$PROGRAM_DIR" 100 || fail "Talvorn3's default settings were not written"
write_planning_settings "$PROGRAM_DIR" "$PROJECTS"
PATH="$WORK/bin:$PATH" "$PROGRAM_DIR/Vandrel" >"$WORK/vandrel.log" 2>&1 &
VANDREL_PID=$!

# 1. Vandrel's window.
wait_window "^$VANDREL_CAPTION\$" 60 || fail "Vandrel's window did not show"
# 2. Ctrl+N; the dialog proposes project1 in the projects folder, Return is its Ok.
PROJECT_FILE="$PROJECTS/project1.mpsgpr"
keys_to "^$VANDREL_CAPTION\$" ctrl+n || fail "Ctrl+N into Vandrel"
keys_to "^Create Project\$" Return || fail "the Create Project dialog did not show"
for _ in $(seq 100); do [ -d "$PROJECTS/project1" ] && break; sleep 0.1; done
[ -d "$PROJECTS/project1" ] || fail "Return in Create Project made no project1 folder"
# 3. Project > Sites & profiles > Create Profile: Vandrel starts Talvorn3 create.
menu_until "^$CAPTION\$" alt+p Right Down Return || fail "Create Profile did not start Talvorn3"
TALVORN_PID=$(xdotool getwindowpid "$WINDOW" 2>/dev/null) || true
# 4. Talvorn3 finds the unit; F2, the 200 traces, F2; the save.
next_report 30 && [ "$LINE" = connected ] || fail "Talvorn3 did not connect to the simulated radar"
echo "Radar found: the simulated Wi-Fi radar on 127.0.0.1:$PORT (Talvorn3 probed it and connected)"
# F2 starts the recording once the program has the radar ready; until then it
# does nothing and is pressed again.
started=""
for _ in $(seq 20); do
  keys_to "^$CAPTION\$" F2 || true
  if next_report 3 && [ "$LINE" = streaming ]; then started=1; break; fi
done
[ -n "$started" ] || fail "F2 did not start the recording"
next_report 60 && [ "$LINE" = "stopped $TRACES" ] || fail "the simulated radar did not finish its $TRACES traces"
# The stop waits until Talvorn3 has acknowledged every trace the unit sent.
next_report 30 && [[ "$LINE" == acknowledged* ]] || fail "Talvorn3 did not acknowledge the $TRACES traces"
echo "Traces recorded: ${LINE#acknowledged }"
keys_to "^$CAPTION\$" F2 || fail "F2 into Talvorn3"
SAVED="$PROJECTS/project1/line_1.dezo"
wait_file "$SAVED" 30 || fail "no profile was saved (expected $SAVED)"
echo "File saved: $SAVED ($(stat -c %s "$SAVED") bytes)"

# 5.-6. Vandrel takes the profile back (code 300); Ctrl+S writes the project.
# Until the profile has arrived the saved project names no profile: saved again.
project_names_profile() {
  [ -s "$PROJECT_FILE" ] && /usr/bin/python3 - "$PROJECT_FILE" <<'PY'
import sys
raw = open(sys.argv[1], "rb").read()
# The project file is UTF-16 (little-endian, with or without its mark).
text = raw.decode("utf-16-le").lstrip("\ufeff") if b"\x00" in raw else raw.decode("latin-1")
sys.exit(0 if any(l.startswith("FILENAME=") and l.strip().endswith("/line_1.dezo") for l in text.splitlines()) else 1)
PY
}
saved_project=""
for _ in $(seq 30); do
  keys_to "^$VANDREL_CAPTION\$" ctrl+s || true
  sleep 1
  if project_names_profile; then saved_project=1; break; fi
done
[ -n "$saved_project" ] || fail "the saved project does not name line_1.dezo (FILENAME=)"
echo "Project saved: $PROJECT_FILE"

# 7. Project > Export > to DXF: the save dialog opens in the project's DXF
# folder, where the name is typed; the options' Ok.
DXF="$PROJECTS/project1/DXF/project1.dxf"
menu_until "^Save As\$" alt+p Up Up Right Return || fail "Export > to DXF showed no save dialog"
xdotool windowfocus --sync "$WINDOW" >/dev/null 2>&1 || true
xdotool type --delay 50 project1.dxf && xdotool key Return || fail "typing the DXF name"
keys_to "^Export to DXF\$" Return || fail "the DXF options did not show"
wait_file "$DXF" 30 || fail "no DXF was written (expected $DXF)"
# ezdxf reads it and its audit finds no error (tests/support/check_dxf.py); the
# site's block is inserted in the model space and holds the base line on layer 0
# and the track on layer 1, one line between every two of the traces' fixes.
/usr/bin/python3 tests/support/check_dxf.py "$DXF" >"$WORK/dxf.txt" 2>&1 ||
  fail "ezdxf refuses the DXF or its audit finds errors (see $WORK/dxf.txt)"
grep -qx "INSERT ENTITIES 0 '\*Site1'" "$WORK/dxf.txt" || fail "the DXF's model space does not insert the block of Site1"
grep -Eqx "COUNT '\*Site1' LINE 0 [1-9][0-9]*" "$WORK/dxf.txt" || fail "the DXF's site block lacks the base line on layer 0"
grep -qx "COUNT '\*Site1' LINE 1 $(( TRACES - 1 ))" "$WORK/dxf.txt" ||
  fail "the DXF's site block lacks the track of $TRACES fixes on layer 1 (see $WORK/dxf.txt)"
echo "DXF exported: $DXF"
# Project > Export > to KMZ: Return takes the proposed project1.kmz.
KMZ="$PROJECTS/project1.kmz"
menu_until "^Save As\$" alt+p Up Up Right Down Return || fail "Export > to KMZ showed no save dialog"
keys_to "^Save As\$" Return || fail "Return in the KMZ save dialog"
wait_file "$KMZ" 30 || fail "no KMZ was written (expected $KMZ)"
unzip -tq "$KMZ" >/dev/null || fail "unzip -t refuses the KMZ"
listing=$(unzip -Z1 "$KMZ")
for member in project1.kml Marker.bmp SurfMarker.bmp P0_line_1.dezo.jpg; do
  grep -qx "$member" <<<"$listing" || fail "the KMZ lacks $member"
done
ogrinfo -ro -al "$KMZ" >"$WORK/ogrinfo.txt" 2>&1 || fail "ogrinfo does not read the KMZ"
grep -q "using driver .LIBKML" "$WORK/ogrinfo.txt" || fail "ogrinfo did not read the KMZ with LIBKML"
awk '/^Layer name: /{site = ($3 == "Site_0")} site && /LINESTRING \(/{found = 1} END{exit !found}' "$WORK/ogrinfo.txt" ||
  fail "the KMZ's site layer holds no line string (see $WORK/ogrinfo.txt)"
wait_file "$OPENED" 10 && grep -q "$KMZ" "$OPENED" || fail "the KMZ was not handed to the shell's open"
echo "KMZ exported: $KMZ"

# 8. The virtual screen, once the save dialog has gone from it.
for _ in $(seq 50); do xdotool search --onlyvisible --name '^Save As$' >/dev/null 2>&1 || break; sleep 0.1; done
SHOT="$WORK/survey.png"
/usr/bin/python3 scripts/xwd_to_png.py "$SCREEN_DIR/Xvfb_screen0" "$SHOT" || fail "the screenshot"
/usr/bin/python3 -c 'import sys; from PIL import Image; im = Image.open(sys.argv[1]); sys.exit(im.size != (1280, 900))' "$SHOT" ||
  fail "the screenshot is no 1280x900 PNG"
echo "Screenshot: $SHOT"

# 9. The survey in 3D, after the road's programs have ended: the stage works the
# saved project through the 3D window, offscreen, in the road's program folder;
# the checker reads what it wrote.
stop_process "$TALVORN_PID"
stop_process "$VANDREL_PID"
wait "$VANDREL_PID" 2>/dev/null || true
VANDREL_PID=""
STAGE_JSON="$WORK/survey_3d.json"
cp -f "$STAGE_3D" "$PROGRAM_DIR/survey_3d_stage"
"$PROGRAM_DIR/survey_3d_stage" "$PROGRAM_DIR" "$PROJECT_FILE" "$STAGE_JSON" 2>"$WORK/survey_3d.log" ||
  fail "the 3D stage: $(grep -m1 '^FAILED' "$WORK/survey_3d.log" || echo "it ended without naming a step")"
# Each simulated pipe stands out as a bright spot in the depth cut nearest its
# apex and in the window's picture of that cut.
/usr/bin/python3 tests/support/check_survey_3d.py "$STAGE_JSON" >"$WORK/survey_3d_check.txt" 2>&1 ||
  fail "the 3D files' checks: $(grep -m1 '^FAILED' "$WORK/survey_3d_check.txt") (see $WORK/survey_3d_check.txt)"
