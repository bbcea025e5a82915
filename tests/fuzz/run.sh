#!/usr/bin/env bash
# Builds the fuzz targets with clang and libFuzzer (assertions on) and runs each
# for a bounded time, all at once, starting from the seed corpora in tests/fuzz/corpus.
# Usage: tests/fuzz/run.sh [seconds per target, default 20] [target ...]
# A crash leaves its input in build-fuzz/artifacts and fails the run.
set -euo pipefail
cd "$(dirname "$0")/../.."

seconds="${1:-20}"
shift || true
targets=("$@")

if ! command -v clang++ >/dev/null; then
  # A CI run must not pass without its fuzz step.
  if [ "${CI:-}" = true ]; then
    echo "fuzz: clang++ not found" >&2
    exit 1
  fi
  echo "fuzz: clang++ not found, fuzz targets skipped"
  exit 0
fi

cmake -S . -B build-fuzz -DCMAKE_CXX_COMPILER=clang++ -DENGINE_FUZZ=ON -DENGINE_BUILD_TESTS=OFF \
  -DENGINE_BUILD_BENCH=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -g" >/dev/null
cmake --build build-fuzz -j"$(nproc)" --target fuzzers
# Every target by default, as tests/fuzz/CMakeLists.txt lists them.
[ ${#targets[@]} -eq 0 ] && read -r -a targets < <(tr ';' ' ' < build-fuzz/fuzz_targets.txt)

artifacts="$PWD/build-fuzz/artifacts"
mkdir -p "$artifacts"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

pids=()
for t in "${targets[@]}"; do
  mkdir -p "$work/$t"
  extra=()
  # The search threads live in mapped memory that the leak checker does not
  # scan, so what only they point to looks leaked while a search is set up.
  case "$t" in usiLoop|bookMaker) extra=(-detect_leaks=0) ;; esac
  # New inputs go to the scratch corpus (the first directory); the seeds stay as committed.
  UBSAN_OPTIONS=print_stacktrace=1 build-fuzz/tests/fuzz/fuzz_"$t" "$work/$t" "$PWD/tests/fuzz/corpus/$t" \
    -max_total_time="$seconds" -timeout=10 -rss_limit_mb=4096 -close_fd_mask=1 \
    -artifact_prefix="$artifacts/$t-" "${extra[@]}" >"$work/$t.log" 2>&1 &
  pids+=($!)
done

failed=0
for i in "${!targets[@]}"; do
  t="${targets[$i]}"
  if wait "${pids[$i]}"; then
    echo "fuzz $t: $(grep -E '^Done [0-9]+ runs' "$work/$t.log" || echo done)"
  else
    echo "fuzz $t: FAILED"
    grep -vE '^#[0-9]+ ' "$work/$t.log" | tail -40
    failed=1
  fi
done
exit "$failed"
