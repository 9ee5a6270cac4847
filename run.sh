#!/usr/bin/env bash
# Builds the plug-in (Release), installs the VST3 and LV2 bundles for this user and renders the demo.
set -euo pipefail
source "$(dirname "$0")/scripts/env.sh"
cd "$VANDREL_ROOT"

scripts/deps.sh

build=build/release
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVANDREL_BUILD_TESTS=OFF >/dev/null
# shellcheck disable=SC2046 # one target a word
cmake --build "$build" --target $(grep -v '^#' scripts/release-targets) -j "$JOBS"

artefacts="$build/plugin/Vandrel_artefacts/Release"
mkdir -p "$HOME/.vst3" "$HOME/.lv2"
rm -rf "$HOME/.vst3/Vandrel.vst3" "$HOME/.lv2/Vandrel.lv2"
cp -r "$artefacts/VST3/Vandrel.vst3" "$HOME/.vst3/"
cp -r "$artefacts/LV2/Vandrel.lv2" "$HOME/.lv2/"

# The panel images: drawn when the layout texts or the generator changed, then installed in the shared
# data folder as "newgfx.dat".
"$build/tools/vandrel-panel-images/vandrel-panel-images" --install "$build/panel-images"

# The factory presets and the model one of them plays, in the shared data folder ("Presets/", "NAMs/"):
# written when missing, never over a file that is there.
"$build/tools/factory-presets/vandrel-factory-presets" --install

echo "VST3:       $HOME/.vst3/Vandrel.vst3"
echo "LV2:        $HOME/.lv2/Vandrel.lv2"
echo "Standalone: $VANDREL_ROOT/$artefacts/Standalone/Vandrel"

# The LV2 bundle must be visible to hosts under its URI.
if command -v lv2info >/dev/null; then
    LV2_PATH="$HOME/.lv2" lv2info "https://plugins.brastok.example/vandrel" | grep -q "Name: *Vandrel" \
        || { echo "lv2info does not list the plug-in" >&2; exit 1; }
    echo "lv2info lists https://plugins.brastok.example/vandrel"
fi

# A demo: a synthesised DI phrase played through the default rig, at the output level of the demo's own
# state. It must peak below -1 dBFS, so that a 16-bit copy does not clip.
mkdir -p out
"$build/tools/vandrel-render/vandrel-di-synth" out/di.wav
"$build/tools/demo-state/vandrel-demo-state" out/demo.state
echo -n "Demo:       "
demo=$("$build/tools/vandrel-render/vandrel-render" out/di.wav out/demo.wav --state out/demo.state)
echo "$demo"
peak=${demo##* peak }
peak=${peak%% dBFS*}
awk -v p="$peak" 'BEGIN { exit !(p < -1.0) }' || { echo "the demo peaks at $peak dBFS, not below -1 dBFS" >&2; exit 1; }
