#!/usr/bin/env bash
# Sets up the machine, then runs the suite under the sanitizers:
#  1. AddressSanitizer and UndefinedBehaviorSanitizer (GPR_SANITIZE) over every
#     test, built in build-asan/;
#  2. ThreadSanitizer (GPR_TSAN, in build-tsan/) over the suites whose code
#     starts threads: the 3D engine, the scene graph, the processing and
#     imaging tools, the toolkit's threads and events, the OpenGL contexts on
#     threads, the kernel's device events, the radar links, the raster's
#     threaded resampling, the channel store read while a reader writes it,
#     the radargram's display pipeline and the windows that run it, the
#     acquisition program's windows, radars and recordings,
#     the KMZ export's picture writers, the report editor's printing, the 3D
#     window's interpolation workers and the window's controls used during a
#     run, and the probes that the suppressions leave our own code checked.
# Both with GCC, as every other build but the fuzz build (scripts/fuzz.sh).
# Exits non-zero when a build fails or a test (or a sanitizer report) fails.
# JOBS caps the build and the test run, as for scripts/test.sh.
set -euo pipefail
cd "$(dirname "$0")/.."
if [ -z "${XDG_RUNTIME_DIR:-}" ]; then export XDG_RUNTIME_DIR="$(mktemp -d)"; fi
export QT_QPA_PLATFORM=offscreen
export GPR_LOOPBACK_ONLY=1
# Every program the tests compare against is installed by the setup below: a
# missing one fails its tests here, as in scripts/test.sh, instead of skipping.
export GPR_TOOLS_REQUIRED=1
JOBS=${JOBS:-$(nproc)}
ASAN_DIR=${ASAN_BUILD_DIR:-build-asan}
TSAN_DIR=${TSAN_BUILD_DIR:-build-tsan}
./scripts/setup.sh

# The Check configuration (no optimisation, assertions on) with line tables,
# so each report names the file and line of its frames.
common=(-G Ninja -DCMAKE_BUILD_TYPE=Check -DCMAKE_CXX_FLAGS_CHECK=-g1 -DGPR_BUILD_BENCH=OFF)

# A failing undefined-behaviour check stops its test with a stack.
export UBSAN_OPTIONS=print_stacktrace=1
cmake -S . -B "$ASAN_DIR" "${common[@]}" -DGPR_SANITIZE=ON >/dev/null
cmake --build "$ASAN_DIR" --parallel "$JOBS"
asan_status=0
# Mesa's software driver rasterises on the calling thread. Its rasteriser and
# compute pool threads (16 on 8 cores) live until the process ends, since the
# display is kept, and are the only threads the leak check at exit has to stop;
# on a loaded machine its tracer now and then crashed stopping them ("Tracer
# caught signal 11") after every test had passed. Our own threads are joined.
# A process whose leak check did not run is never taken as checked: an entry
# whose tracer failed is run again on its own, up to twice, and named below
# with the outcome of its reruns.
export LP_NUM_THREADS=0
asan_junit="$ASAN_DIR/sanitize-asan.xml"
ctest --test-dir "$ASAN_DIR" --output-on-failure --parallel "$JOBS" --timeout 900 \
  --output-junit "$PWD/$asan_junit" || asan_status=$?
# The entries whose leak check at exit broke off, from the run's JUnit record.
leak_check_broke_off() {
  /usr/bin/python3 - "$1" <<'PY'
import sys
import xml.etree.ElementTree as tree
signs = ("Tracer caught signal", "LeakSanitizer has encountered a fatal error")
for case in tree.parse(sys.argv[1]).getroot().iter("testcase"):
    text = "".join(case.itertext())
    if case.get("status") != "run" and any(sign in text for sign in signs):
        print(case.get("name"))
PY
}
if [ $asan_status -ne 0 ] && [ -f "$asan_junit" ]; then
  mapfile -t broke_off < <(leak_check_broke_off "$asan_junit")
  # Only when every failure was a broken-off leak check can reruns clear the run.
  failed=$(sed -n 's/^[0-9]*:\(.*\)$/\1/p' "$ASAN_DIR/Testing/Temporary/LastTestsFailed.log" 2>/dev/null | wc -l)
  rerun_status=0
  for name in "${broke_off[@]}"; do
    outcome="FAILED"
    for attempt in 1 2; do
      rerun_junit="$ASAN_DIR/sanitize-asan-rerun.xml"
      if ctest --test-dir "$ASAN_DIR" --output-on-failure --timeout 900 -R "^${name}\$" \
        --output-junit "$PWD/$rerun_junit"; then
        outcome="passed with its leak check on rerun $attempt"
        break
      fi
      [ -n "$(leak_check_broke_off "$rerun_junit")" ] || break  # a real failure: no further rerun
    done
    # Some entries break it off every time: the tracer stops scanning a
    # dynamic thread-local block a loaded library leaves behind ("DTLS ...").
    # Those run once more with thread-local storage left out of the leak
    # check's roots; glib's per-thread context and the dynamic loader's list
    # of loaded libraries, held only there, then show and are passed over.
    if [ "$outcome" = FAILED ] && [ -n "$(leak_check_broke_off "$rerun_junit")" ]; then
      if /usr/bin/python3 - "$ASAN_DIR" "$name" <<'PY'
import json, os, re, subprocess, sys, tempfile
build, name = sys.argv[1], sys.argv[2]
listed = subprocess.run(["ctest", "--test-dir", build, "--show-only=json-v1", "-R", "^" + re.escape(name) + "$"],
                        capture_output=True, text=True, check=True).stdout
test = next(t for t in json.loads(listed)["tests"] if t["name"] == name)
env = dict(os.environ)
folder = None
for prop in test.get("properties", []):
    if prop["name"] == "ENVIRONMENT":
        env.update(entry.split("=", 1) for entry in prop["value"])
    elif prop["name"] == "WORKING_DIRECTORY":
        folder = prop["value"]
options = dict(o.split("=", 1) for o in env.get("LSAN_OPTIONS", "").split(":") if "=" in o)
with tempfile.NamedTemporaryFile("w", suffix=".txt", delete=False) as suppressions:
    if "suppressions" in options:
        with open(options["suppressions"]) as given:
            suppressions.write(given.read())
    suppressions.write("\nleak:libglib-2.0.so\nleak:add_to_global_resize\n")
options.update(suppressions=suppressions.name, use_tls="0")
env["LSAN_OPTIONS"] = ":".join(f"{k}={v}" for k, v in options.items())
run = subprocess.run(test["command"], cwd=folder, env=env, capture_output=True, text=True, timeout=900)
os.unlink(suppressions.name)
sys.stdout.write(run.stdout[-4000:] + run.stderr[-4000:])
broke = "Tracer caught signal" in run.stderr or "LeakSanitizer has encountered a fatal error" in run.stderr
sys.exit(0 if run.returncode == 0 and not broke else 1)
PY
      then
        outcome="passed with its leak check, thread-local storage left out of its roots"
      fi
    fi
    echo "Leak check at exit broke off (LeakSanitizer's tracer) in $name: $outcome"
    [ "${outcome%% *}" = passed ] || rerun_status=1
  done
  if [ ${#broke_off[@]} -gt 0 ] && [ "$failed" -eq ${#broke_off[@]} ] && [ $rerun_status -eq 0 ]; then
    asan_status=0
  fi
fi

cmake -S . -B "$TSAN_DIR" "${common[@]}" -DGPR_TSAN=ON >/dev/null
cmake --build "$TSAN_DIR" --parallel "$JOBS" --target engine3d_tests scene3d_tests platform_tests radar_tests \
  profiledata_tests raster_tests tools_tests tools_imaging_tests view3d_tests radargram_tests plan_tests \
  acquisition_tests report_tests
# Every suite of the engine, the scene graph and the processing and imaging
# tools (a tool runs on the worker pool, the imaging engine on threads of its
# own), and of the others those that start threads. A long suite may be split
# into suites whose names begin with its name; those are chosen by the name's
# beginning (Name.*).
suites_of() { "$TSAN_DIR/tests/$1" --gtest_list_tests | sed -n 's/^\([^ #][^ ]*\)\..*/\1/p' | paste -sd'|'; }
tsan_suites="$(suites_of engine3d_tests)|$(suites_of scene3d_tests)"
tsan_suites+="|$(suites_of tools_tests)|$(suites_of tools_imaging_tests)"
# The toolkit's threads, events, hand-overs and timers, the resource strings and
# the program link's registry read from threads, OpenGL contexts and function
# tables on threads, the TCP and serial readers, the kernel's device events.
tsan_suites+="|UiThreads|UiEvent|UiMessages|UiMessageLoop|UiTimers|RtlResourceStrings|EndpointTest"
tsan_suites+="|GLContext|GLFunctions|TcpClient|SerialPort|DeviceEvents"
# The radar's links, reply waits, replies parsed on a reader thread, log, state
# and trace hand-over, and the replay of its backup.
tsan_suites+="|RadarSetLink|RadarWiFiLink|RadarUsbLink|RadarUsbResend|RadarReplyWait|RadarParser|RadarSend"
tsan_suites+="|RadarSetRecording|RadarTraceHandOver|RadarResend|RadarReplyEffects|RadarLog|RadarState|RadarFtpBackup"
# The channel store's traces read by a window while a reader thread writes them.
tsan_suites+="|ChannelStoreTraces"
# The raster's resampling of large pictures on threads.
tsan_suites+="|KernelRows"
# The radargram's display pipeline and topographic image on threads, and the
# radargram windows whose pictures, online painting and radars run threads.
tsan_suites+="|DisplayPipelineThreads|DisplayPipelineCopies|DisplayPipelineIndices|TopoImage"
tsan_suites+="|View2DAxes|View2DBackup|View2DLife|View2DMouse|View2DOnline|View2DOnlineLink|View2DPaint"
tsan_suites+="|View2DPrint|View2DSimple|View2DTopAxisTitle|View2DTopo"
# The KMZ export's picture writers, and the plan's windows whose pictures are
# resampled on threads.
tsan_suites+="|KmzExport|KmzExportWindow|PlanMouse|ProjectTree|StripPaint.*"
# Waits for the other program's lock on a folder, a worker's beside the
# user-interface thread's (a stop of one stops the other).
tsan_suites+="|RtlSharedFileMerges"
# The acquisition program's main window, with its kernel device events, its
# radars' readers (Wi-Fi, USB and serial, on loopback and a pseudo-terminal,
# one radar or a set of up to five), its recordings (at the unit's fastest rate
# too, and a window created after a radar was found) and its radargrams' pictures
# on threads, and the settings window's preview of a streaming unit; and the
# report editor, whose printing resamples on threads.
tsan_suites+="|ProgramStartup|RunWithRadar|RunWithoutRadar|OpenOnce|MainWindowTest|MainWindowStatus|MainMenus|ToolBar"
tsan_suites+="|MainFiles|MainCopyData|MainExports|MainLinkPeer|MainRadars|FileCommands|ContainerOpen|CursorReadout"
tsan_suites+="|WindowRepaint|FormFit|SaveReport|SettingsFiles|SettingsLanguage|SettingsOnline|SettingsTopoPictures"
tsan_suites+="|GeneralPreferences|CalibrationTabs|RadarOnPty|OldFirmwareRadar|Units/SerialStart"
tsan_suites+="|SerialRecording|RecordingCommands|RecordedSettings|RecordingRoad|ResumedRecording|CreateAfterRadar"
tsan_suites+="|Drops/SecondDrop|Signals/SignalledRecording|SignalledProgram|FreshProgramFolder"
tsan_suites+="|Fallbacks/UnwritableRecordingFolder|Gap/ToldGap|Resume/TracesBeforeTheResume"
tsan_suites+="|Links/SetRecordingStop|FiveChannelWindow|Radars/ChannelStripOrder"
# A unit that restarted (during an outage or on a live line) given the
# recording's settings again, in the recording's own window, and F2 with
# another unit.
tsan_suites+="|UnitRestartedDuringTheOutage|SerialUnitRestartsWhileItRecords|RadarSetRules|Units/UnitRestartedDuringTheOutage"
tsan_suites+="|Units/AnotherWindowActiveDuringTheOutage|Units/SerialUnitRestartsWhileItRecords|Units/F2WithAnotherUnit"
# A count begun anew on a live line, a set's unit that restarts while the
# other runs on, a new start after a link lost while stopped, and a stray
# trace on a link that stays up.
tsan_suites+="|Units/CountBegunAnewOnALinkThatStays|SetUnitRestarts|Units/NewStartAfterALinkLostWhileStopped"
tsan_suites+="|Link/StrayTraceOnALinkThatStays"
# Where a unit's traces stand: F2 while it streams on its own, its count begun
# anew with its load, a restart numbering from elsewhere, and a 0x66 unit's
# outage, whose 7-bit numbers the time singles out with room for a reader the
# sanitizer holds up.
tsan_suites+="|Units/F2WhileTheUnitStreams|Units/CountBegunAnewWithItsLoad|RestartedUnitRecording"
tsan_suites+="|Link/SequencedUnitOutage"
tsan_suites+="|ModelledProfile|ModelledProfileWindow|FastRecording|SettingsWindow|ReportEditor"
# The tool chain's runs, whose rounds give the loop its turn to commands that
# take a running tool out of the list or come to its window, and the places
# of traces that a wheel, a lost link and its trace numbers give (not the
# profile's limit after a gap: the gap the sanitizer's slowness makes of an
# outage fills the room the test leaves).
tsan_suites+="|WindowChain|ChainRunCommands|ChainRunWithRadar|ToolRemovedDuringItsRun|Commands/RunningRowRemoved"
# Closes, exports and prints given during a run, carried out after it.
tsan_suites+="|Commands/ChainRunCloses|Commands/ChainRunExports|ChainRunExportWrite|ChainRunPrint|ToolWindowCloses"
tsan_suites+="|TraceNumbering|Steps/TwoWayWheel|Link/ForeignTraceAfterADrop|Resume/GpsUnitStepsBackAtTheResume"
# The 3D window's interpolation workers, alone and in the window's runs, and
# the window's controls used while a run goes on (the box, the faces, the
# palette tab, the depth slices of a run, the commands), its life and its model
# files.
tsan_suites+="|Workers|Gl3DInterpolation.*|Gl3DBoxControls|Gl3DFaces|Gl3DPalettes|Gl3DDepthSlicesOfARun"
tsan_suites+="|Gl3DCommands|Gl3DLife|Gl3DVolume|Gl3DModelFile.*|SimulatedGroundVolume|Surveys/SimulatedGroundVolume"
# The probes that our code running under the toolkit is still checked.
tsan_suites+="|UiSanitizerProbe"
# Mesa's software driver starts no threads of its own here either
# (LP_NUM_THREADS above): the suppression file has no entry for them.
# The sanitizer slows a suite five to fifteen times, most of all the 3D
# window's runs: an entry gets twice the limit of the other run.
tsan_status=0
ctest --test-dir "$TSAN_DIR" --output-on-failure --parallel "$JOBS" --timeout 1800 -R "^(${tsan_suites})\$" ||
  tsan_status=$?

echo "AddressSanitizer and UndefinedBehaviorSanitizer: $([ $asan_status -eq 0 ] && echo passed || echo FAILED)"
echo "ThreadSanitizer: $([ $tsan_status -eq 0 ] && echo passed || echo FAILED)"
[ $asan_status -eq 0 ] && [ $tsan_status -eq 0 ]
