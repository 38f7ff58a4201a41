#!/usr/bin/env bash
# Builds the test programs that start threads, and the program for the real-session scenarios that quit during
# background work, with AddressSanitizer + UndefinedBehaviorSanitizer (preset asan) and with ThreadSanitizer (preset
# tsan), and runs them. Any report fails the run; each report is kept in build/<pass>/sanitizer-reports/.
#
#   scripts/sanitizers.sh [asan] [tsan] [-j JOBS]      (both passes when none is named; 3 jobs by default)
set -euo pipefail
cd "$(dirname "$0")/.."

jobs=3
passes=()
while [ $# -gt 0 ]; do
    case "$1" in
        asan | tsan) passes+=("$1") ;;
        -j) jobs="$2"; shift ;;
        -j*) jobs="${1#-j}" ;;
        *) echo "usage: $0 [asan] [tsan] [-j JOBS]" >&2; exit 2 ;;
    esac
    shift
done
[ ${#passes[@]} -gt 0 ] || passes=(asan tsan)

# Each of them starts threads: long work and work behind the windows (core), the settings writer and the readers
# that give way (platform), the start's backup and restarts (shell), the tag maps' long work (tagmap), the tables'
# readers and key reader (table), the strip's reader (calendar), the tree's and editors' long work (items), the random
# readers (random), the decoding pools (pictures, viewer), the CSV exchange (exchange).
programs=(test_platform test_core test_shell test_tagmap test_table test_calendar test_items test_random test_pictures
          test_viewer test_exchange)
# The sessions that quit, are killed or end (SIGTERM, SIGHUP) while work runs behind the windows or a CSV exchange
# runs.
scenarios='Start_scenarios.*:Export_scenarios.*:Exchange_scenarios.*:Password_scenarios.*:Session_end_scenarios.*:*Quit*'

source_dir=$(pwd)
status=0
for pass in "${passes[@]}"; do
    started=$(date +%s)
    build="build/$pass"
    reports="$source_dir/$build/sanitizer-reports"
    logs="$source_dir/$build/sanitizer-logs"
    # A pass that does not build is reported, and the next pass runs all the same.
    if ! { cmake --preset "$pass" >/dev/null &&
           cmake --build --preset "$pass" -j "$jobs" --target "${programs[@]}" test_scenarios orvane; }; then
        echo "$pass: build FAILED"
        echo "$pass pass: $(($(date +%s) - started)) s"
        status=1
        continue
    fi
    rm -rf "$reports" "$logs"
    mkdir -p "$reports" "$logs"

    # Reports go to files (log_path), so that those of the program a scenario starts are seen as well.
    wrap=()
    case "$pass" in
        asan)
            export ASAN_OPTIONS="detect_leaks=0:abort_on_error=1:log_path=$reports/asan"
            export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1:log_path=$reports/ubsan"
            ;;
        tsan)
            # Every report of a test program is listed before it fails; the death tests start threads in a child.
            export TSAN_OPTIONS="suppressions=$source_dir/tests/sanitizers/tsan.supp:ignore_noninstrumented_modules=1:halt_on_error=0:exitcode=66:second_deadlock_stack=1:die_after_fork=0:log_path=$reports/tsan"
            # Its shadow memory needs the fixed address layout that newer kernels' wide address randomisation
            # (vm.mmap_rnd_bits above 28) breaks up.
            if setarch "$(uname -m)" -R true 2>/dev/null; then wrap=(setarch "$(uname -m)" -R); fi
            ;;
    esac
    # The program's connection aborts at once when a thread that does not hold it uses it; the programs the scenarios
    # start inherit this.
    export QT_QPA_PLATFORM=offscreen ORVANE_SCENARIO_TIME_SCALE=4 ORVANE_CHECK_DB_OWNER=1

    run() {
        local name="$1"
        shift
        local t0
        t0=$(date +%s)
        if "${wrap[@]}" "$@" >"$logs/$name.log" 2>&1; then
            echo "$pass $name: passed ($(($(date +%s) - t0)) s)"
        else
            echo "$pass $name: FAILED ($(($(date +%s) - t0)) s), see $logs/$name.log"
            status=1
        fi
    }
    for p in "${programs[@]}"; do run "$p" "$build/tests/$p"; done
    run test_scenarios "$build/tests/test_scenarios" --gtest_filter="$scenarios"

    found=$(find "$reports" -type f | wc -l)
    if [ "$found" -gt 0 ]; then
        echo "$pass: $found report file(s) in $reports"
        # A report cut short (the program aborted while writing it) has no summary line: it still counts.
        # Listing them never ends the script: the next pass runs and reports as well.
        { grep -h "^SUMMARY" "$reports"/* || echo "(no summary line in a report)"; } | sort | uniq -c | sort -rn |
            head -40 || true
        status=1
    fi
    echo "$pass pass: $(($(date +%s) - started)) s"
done
exit $status
