# cmake -DBUILD_DIR=<build> -DCASES=<case>=<step>,... -P StepCalls.cmake
# Builds each case's object (tests/dsp/CMakeLists.txt, step_call_<case>) and fails unless every one fails to
# compile with the compiler's error that the named step is used before its return type is deduced (gcc or
# clang), or for a virtual step clang's undefined inline function, so that another error cannot pass for it.
string(REPLACE "," ";" _cases "${CASES}")
set(_wrong 0)
foreach(_entry IN LISTS _cases)
    string(REPLACE "=" ";" _pair "${_entry}")
    list(GET _pair 0 _case)
    list(GET _pair 1 _step)
    execute_process(COMMAND "${CMAKE_COMMAND}" --build "${BUILD_DIR}" --target step_call_${_case}
                    RESULT_VARIABLE _result OUTPUT_VARIABLE _out ERROR_VARIABLE _out)
    if(_result EQUAL 0)
        message("case ${_case} (${_step}): compiled without its step header")
        math(EXPR _wrong "${_wrong} + 1")
    elseif(NOT _out MATCHES "use of [^\n]*::${_step} ?\\([^\n]*before deduction of"
           AND NOT _out MATCHES "function [^ ]${_step}[^ ] with deduced return type cannot be used before it is defined"
           AND NOT _out MATCHES "error: inline function '[^'\n]*::${_step}' is not defined")
        message("case ${_case} (${_step}): failed without the deduction error:\n${_out}")
        math(EXPR _wrong "${_wrong} + 1")
    else()
        message("case ${_case} (${_step}): refused")
    endif()
endforeach()
if(_wrong GREATER 0)
    message(FATAL_ERROR "${_wrong} step calls did not fail as they should")
endif()
