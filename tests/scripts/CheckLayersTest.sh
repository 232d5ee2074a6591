#!/usr/bin/env bash
# scripts/check-layers on a tiny fake tree: it passes the allowed includes and symbols and fails
# each kind of breach, naming the file.
#   CheckLayersTest.sh PATH_TO_CHECK_LAYERS
set -uo pipefail
check="$1"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
failures=0

# A fresh tree where every include points downward (or sideways within its own folder).
make_tree() {
    rm -rf "$work/tree"
    mkdir -p "$work/tree"/src/{Platform,Debugging,Foundation,Model,HardwareIO,Championship,Forms} "$work/tree/client"
    cd "$work/tree"
    echo '#pragma once' >src/Platform/Text.h
    printf '#include "Platform/Text.h"\n#include <string>\n' >src/Debugging/Log.h
    printf '#include "Debugging/Log.h"\n#include "Platform/Text.h"\n' >src/Foundation/Helpers.cpp
    printf '#include "Foundation/Helpers.h"\n#include "Model/Meeting.h"\n' >src/Model/Meeting.cpp
    printf '#include "Model/Meeting.h"\n#include "HardwareIO/Port.h"\n' >src/HardwareIO/Port.cpp
    printf '#include "Model/Meeting.h"\n' >src/Championship/Table.cpp
    printf '#include "Championship/Table.h"\n#include "HardwareIO/Port.h"\n#include <QWidget>\n' >src/Forms/Main.cpp
    printf '#include "Forms/Main.h"\n' >src/main.cpp
    printf '#include "VantorDll.h"\n#include "include/Client.h"\n' >client/Client.cpp
    cd - >/dev/null
}

expect_pass() {
    local name="$1"
    if ! output="$("$check" --root "$work/tree" "${@:2}" 2>&1)"; then
        echo "FAIL $name: expected to pass, got:"
        echo "$output"
        failures=$((failures + 1))
    fi
}

# expect_fail NAME TEXT [args]: the check fails and its output holds TEXT.
expect_fail() {
    local name="$1" text="$2"
    if output="$("$check" --root "$work/tree" "${@:3}" 2>&1)"; then
        echo "FAIL $name: expected to fail, it passed"
        failures=$((failures + 1))
    elif [[ "$output" != *"$text"* ]]; then
        echo "FAIL $name: expected \"$text\" in:"
        echo "$output"
        failures=$((failures + 1))
    fi
}

make_tree
expect_pass "allowed includes"

# Screens and the main window may call each other; a control may call neither.
make_tree
mkdir -p "$work/tree/src/Frames" "$work/tree/src/Components"
echo '#include "Forms/Main.h"' >"$work/tree/src/Frames/Screen.cpp"
echo '#include "Frames/Screen.h"' >>"$work/tree/src/Forms/Main.cpp"
expect_pass "screens and main window are peers"
echo '#include "Frames/Screen.h"' >"$work/tree/src/Components/Grid.cpp"
expect_fail "a control includes a screen" \
    'src/Components/Grid.cpp:1: includes "Frames/Screen.h": Frames is above Components'

# The screens reach the main window only through its services, however the include is spelt.
make_tree
mkdir -p "$work/tree/src/Frames"
echo '#include "Forms/Dialog.h"' >"$work/tree/src/Frames/Screen.cpp"
expect_pass "a screen opens a dialog form"
echo '#include "Forms/MainForm.h"' >>"$work/tree/src/Frames/Screen.cpp"
expect_fail "a screen includes the main window" \
    'src/Frames/Screen.cpp:2: includes "Forms/MainForm.h", which Frames may not include'
echo '#include "../Forms/MainForm.h"' >"$work/tree/src/Frames/Screen.cpp"
expect_fail "a screen includes the main window by a relative path" "which Frames may not include"

make_tree
echo '#include "Foundation/Helpers.h"' >>"$work/tree/src/Debugging/Log.h"
expect_fail "lower folder includes a higher one" \
    'src/Debugging/Log.h:3: includes "Foundation/Helpers.h": Foundation is above Debugging'

make_tree
echo '  #  include <Model/Meeting.h>' >>"$work/tree/src/Platform/Text.h"
expect_fail "spaced, angled include" "src/Platform/Text.h:2: includes \"Model/Meeting.h\": Model is above Platform"

make_tree
echo '#include "../Foundation/Helpers.h"' >>"$work/tree/src/Debugging/Log.h"
expect_fail "relative include" "Foundation is above Debugging"

make_tree
echo '#include "Championship/Table.h"' >>"$work/tree/src/HardwareIO/Port.cpp"
expect_fail "siblings" "Championship and HardwareIO are siblings"

make_tree
echo '#include <QString>' >>"$work/tree/src/Model/Meeting.cpp"
expect_fail "Qt in the core" "src/Model/Meeting.cpp:3: includes Qt <QString>"

make_tree
echo '#include "Foundation/Helpers.h"' >>"$work/tree/client/Client.cpp"
expect_fail "client includes src" "client/ includes nothing of src/"

make_tree
mkdir "$work/tree/src/Extras"
expect_fail "folder outside the order" "src/Extras: folder has no place in the layer order"

# Symbols: Platform calls a function that only Foundation defines, in objects laid out like CMake's.
make_tree
objects="$work/build/src/CMakeFiles/zorvel_core.dir"
mkdir -p "$objects/Platform" "$objects/Foundation"
echo 'int Helper() { return 1; }' >"$work/foundation.cpp"
echo 'int Helper(); int Text() { return Helper(); }' >"$work/platform.cpp"
echo 'int Text(); int Other() { return Text(); }' >"$work/foundation2.cpp"
c++ -c "$work/foundation.cpp" -o "$objects/Foundation/Helpers.cpp.o"
c++ -c "$work/foundation2.cpp" -o "$objects/Foundation/Other.cpp.o"
expect_pass "downward symbol" --objects "$work/build"
c++ -c "$work/platform.cpp" -o "$objects/Platform/Text.cpp.o"
expect_fail "upward symbol" "Platform/Text.cpp.o uses Helper() from Foundation" --objects "$work/build"

if [ "$failures" -ne 0 ]; then
    echo "$failures check(s) failed"
    exit 1
fi
echo "all checks passed"
