# Shared by scripts/test, scripts/demo and scripts/bench: installing what is
# missing, configuring and building both trees, and a private Wine + Xvfb
# environment that is stopped again (by PID) when the caller exits.
# Source it; it defines functions only.

ZPK_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
ZPK_BUILD=${ZPK_BUILD:-$ZPK_ROOT/build}
ZPK_JOBS=${ZPK_JOBS:-2}

zpk_log() { printf '== %s\n' "$*" >&2; }

# Installs the Debian packages whose tools are missing (apt-get update once).
zpk_install_deps() {
  local need=()
  command -v cmake >/dev/null || need+=(cmake)
  command -v g++ >/dev/null || need+=(g++)
  [ -d /usr/src/googletest ] || need+=(libgtest-dev)
  [ -f /usr/include/zlib.h ] || need+=(zlib1g-dev)
  command -v wine >/dev/null || need+=(wine64)
  command -v x86_64-w64-mingw32-g++-posix >/dev/null || need+=(g++-mingw-w64-x86-64-posix)
  [ -f /usr/x86_64-w64-mingw32/lib/libz.a ] || need+=(libz-mingw-w64-dev)
  # The LZMA coder's C sources (both trees compile them).
  [ -f /usr/include/lzma/LzmaDec.c ] || need+=(lzma-dev)
  command -v Xvfb >/dev/null || need+=(xvfb)
  command -v import >/dev/null || need+=(imagemagick)
  # Signing: the shipping tests and the demo sign with a throwaway authority.
  command -v openssl >/dev/null || need+=(openssl)
  command -v osslsigncode >/dev/null || need+=(osslsigncode)
  # The fuzz targets: clang and its runtime (libFuzzer, the sanitizers).
  command -v clang++ >/dev/null || need+=(clang)
  compgen -G '/usr/lib/llvm-*/lib/clang/*/lib/linux/libclang_rt.fuzzer-x86_64.a' >/dev/null || need+=(libclang-rt-dev)
  [ ${#need[@]} -eq 0 ] && return 0
  zpk_log "installing ${need[*]}"
  local sudo=
  [ "$(id -u)" -eq 0 ] || sudo=sudo
  $sudo apt-get update -qq </dev/null >&2 || return 1
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${need[@]}" </dev/null >&2
}

# zpk_build_progress LABEL: the build's output without its per-file lines,
# and instead a line each time the build passes another tenth ("== LABEL:
# 40%"), so that a first build of some minutes shows that it is working.
zpk_build_progress() {
  awk -v label="$1" '
    /^\[ *[0-9]+%\] (Building|Linking|Built target)/ {
      percent = substr($0, 2, index($0, "%") - 2) + 0
      if (int(percent / 10) > shown) { shown = int(percent / 10); printf "== %s: %d%%\n", label, shown * 10; fflush() }
      next
    }
    /^Scanning|^Consolidate/ { next }
    { print; fflush() }' shown=0
}

# zpk_build native|windows [cmake args...]: configures once, then builds.
zpk_build() {
  local kind=$1; shift
  local dir=$ZPK_BUILD/$kind
  local args=(-S "$ZPK_ROOT" -B "$dir" -G "Unix Makefiles")
  [ "$kind" = windows ] && args+=(-DCMAKE_TOOLCHAIN_FILE="$ZPK_ROOT/cmake/mingw-w64-x86_64.cmake")
  # The native test tree runs under the sanitizers; a tree built by hand is optimised.
  [ "$kind" = native ] && args+=(-DZPK_SANITIZE=ON)
  if [ ! -f "$dir/CMakeCache.txt" ]; then
    cmake "${args[@]}" "$@" >"$ZPK_BUILD/$kind-configure.log" 2>&1 || {
      cat "$ZPK_BUILD/$kind-configure.log" >&2; return 1; }
  fi
  cmake --build "$dir" -j"$ZPK_JOBS" 2>&1 | zpk_build_progress "$kind build" >&2
  return "${PIPESTATUS[0]}"
}

# The clang tree of the fuzz targets (build/fuzz): configured once, then
# only the targets and the seed writer are built.
zpk_build_fuzz() {
  local dir=$ZPK_BUILD/fuzz
  if [ ! -f "$dir/CMakeCache.txt" ]; then
    CC=clang CXX=clang++ cmake -S "$ZPK_ROOT" -B "$dir" -G "Unix Makefiles" -DZPK_FUZZ=ON -DZPK_SANITIZE=ON \
      >"$ZPK_BUILD/fuzz-configure.log" 2>&1 || { cat "$ZPK_BUILD/fuzz-configure.log" >&2; return 1; }
  fi
  cmake --build "$dir" -j"$ZPK_JOBS" --target zpk_fuzz 2>&1 |
    zpk_build_progress "fuzz build" >&2
  return "${PIPESTATUS[0]}"
}

ZPK_XVFB_PID=
ZPK_WINE_STARTED=
ZPK_HOLD_PID=

# Starts Xvfb on a free display (unless ZPK_USE_DISPLAY is set and DISPLAY
# names a display), and a persistent wineserver on a private prefix. The
# screen and Wine's desktop are 1024x768, or ZPK_SCREEN (WIDTHxHEIGHT) when
# set (the desktop's size goes back to 1024x768 at zpk_wine_stop).
zpk_wine_start() {
  local base=$ZPK_BUILD/wine
  export WINEPREFIX=$base/prefix WINEARCH=win64 WINEDEBUG=-all
  export HOME=$base/home
  # No crash debugger: a crashing test must end, not wait for a debugger that
  # holds its pipes (CTest would wait for it).
  export WINEDLLOVERRIDES="winemenubuilder.exe=d;mscoree=d;mshtml=d;winedbg.exe=d"
  mkdir -p "$WINEPREFIX" "$HOME"
  if [ -z "${ZPK_USE_DISPLAY:-}" ] || [ -z "${DISPLAY:-}" ]; then
    local n
    for n in $(seq 90 199); do
      [ -e /tmp/.X$n-lock ] || [ -e /tmp/.X11-unix/X$n ] || break
    done
    Xvfb ":$n" -screen 0 "${ZPK_SCREEN:-1024x768}x24" -nolisten tcp </dev/null >/dev/null 2>&1 &
    ZPK_XVFB_PID=$!
    export DISPLAY=:$n
    local i
    for i in $(seq 50); do [ -e /tmp/.X11-unix/X$n ] && break; sleep 0.1; done
  fi
  # Started with no pipes attached: Wine's services would otherwise inherit
  # the caller's and a reader of those (CTest) would wait forever.
  wineserver -p </dev/null >/dev/null 2>&1
  ZPK_WINE_STARTED=1
  if [ ! -f "$base/.ready" ]; then
    zpk_log "preparing the Wine prefix (once)"
    wine wineboot -i </dev/null >/dev/null 2>&1
    mkdir -p "$WINEPREFIX/drive_c/windows/Fonts"
    cp /usr/share/wine/fonts/*.ttf /usr/share/wine/fonts/*.fon "$WINEPREFIX/drive_c/windows/Fonts/" 2>/dev/null
    # A virtual desktop: without a window manager every window close stalls 2 s.
    wine reg add 'HKCU\Software\Wine\Explorer' /v Desktop /t REG_SZ /d Default /f </dev/null >/dev/null 2>&1
    wine reg add 'HKCU\Software\Wine\Explorer\Desktops' /v Default /t REG_SZ /d 1024x768 /f </dev/null >/dev/null 2>&1
    wineserver -k </dev/null >/dev/null 2>&1
    wineserver -w </dev/null >/dev/null 2>&1
    wineserver -p </dev/null >/dev/null 2>&1
    touch "$base/.ready"
  fi
  [ -n "${ZPK_SCREEN:-}" ] &&
    wine reg add 'HKCU\Software\Wine\Explorer\Desktops' /v Default /t REG_SZ /d "$ZPK_SCREEN" /f </dev/null >/dev/null 2>&1
  wine wineboot </dev/null >/dev/null 2>&1
  # The desktop held open, started with no pipes attached: otherwise the
  # first program of a test to need it after a pause starts it again with
  # that test's output, and CTest waits for the desktop's end (a time-out).
  # Waited for (10 s at most) until the desktop is up: a test started
  # meanwhile could start it first, with its own output attached.
  local drive=$ZPK_BUILD/windows/tests/e2e/zpkdrive.exe ready=$base/desktop.ready
  if [ -f "$drive" ]; then
    rm -f "$ready"
    wine "$drive" hold "Z:$ready" </dev/null >/dev/null 2>&1 &
    ZPK_HOLD_PID=$!
    for i in $(seq 100); do [ -e "$ready" ] && break; sleep 0.1; done
  fi
}

zpk_wine_stop() {
  if [ -n "$ZPK_WINE_STARTED" ]; then
    [ -n "${ZPK_SCREEN:-}" ] &&
      wine reg add 'HKCU\Software\Wine\Explorer\Desktops' /v Default /t REG_SZ /d 1024x768 /f </dev/null >/dev/null 2>&1
    wineserver -k </dev/null >/dev/null 2>&1
    wineserver -w </dev/null >/dev/null 2>&1
    ZPK_WINE_STARTED=
  fi
  if [ -n "$ZPK_HOLD_PID" ]; then
    kill "$ZPK_HOLD_PID" 2>/dev/null
    wait "$ZPK_HOLD_PID" 2>/dev/null
    ZPK_HOLD_PID=
  fi
  if [ -n "$ZPK_XVFB_PID" ]; then
    kill "$ZPK_XVFB_PID" 2>/dev/null
    wait "$ZPK_XVFB_PID" 2>/dev/null
    ZPK_XVFB_PID=
  fi
}
