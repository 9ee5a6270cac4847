# cmake -DBUILD_DIR=<build> -DCASES=<case>=<step>,... -P StepCalls.cmake
# Builds each case's object (tests/dsp/CMakeLists.txt, step_call_<case>) and fails unless every one fails to
# compile with the compiler's error that the named step is used before its return type is deduced (gcc or
# clang), or for a virtual step clang's undefined inline function.
set(REFUSAL_TARGET step_call_)
set(REFUSALS
    "use of [^\n]*::@LABEL@ ?\\([^\n]*before deduction of"
    "function [^ ]@LABEL@[^ ] with deduced return type cannot be used before it is defined"
    "error: inline function '[^'\n]*::@LABEL@' is not defined")
include("${CMAKE_CURRENT_LIST_DIR}/../support/CompileRefusals.cmake")
