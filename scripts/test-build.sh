# Sourced by test.sh and fuzz/run.sh: configures the one sanitizer build (clang, AddressSanitizer and
# UndefinedBehaviorSanitizer, libFuzzer coverage) that serves both the tests and the fuzz targets. It
# also builds the VST3 and LV2 bundles and the standalone application, which the host tests and the
# editor's standalone check drive.
test_build="$VANDREL_ROOT/build/test"
if [ -f "$test_build/CMakeCache.txt" ] && ! grep -q '^CMAKE_CXX_COMPILER:[A-Z]*=.*clang++' "$test_build/CMakeCache.txt"; then
    rm -rf "$test_build"   # an older build made with another compiler
fi
CC=clang CXX=clang++ cmake -S "$VANDREL_ROOT" -B "$test_build" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
    -DCMAKE_CXX_FLAGS_DEBUG="-O1 -gline-tables-only" -DCMAKE_C_FLAGS_DEBUG="-O1 -gline-tables-only" \
    -DVANDREL_SANITIZE=ON -DVANDREL_FUZZ=ON -DVANDREL_BUILD_PLUGIN=ON -DVANDREL_PLUGIN_FORMATS="VST3;LV2;Standalone" \
    -DVANDREL_BUILD_BENCH=OFF >/dev/null
