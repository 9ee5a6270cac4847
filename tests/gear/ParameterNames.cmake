# cmake -DBUILD_DIR=<build> -DCASES=<case>,... -P ParameterNames.cmake
# Builds each case's object (tests/gear/CMakeLists.txt, parameter_names_<case>) and fails unless every one fails
# to compile with the compiler's complaint about the parameter's type (gcc or clang), so that another error
# cannot pass for it.
string(REPLACE "," ";" _cases "${CASES}")
set(_wrong 0)
foreach(_case IN LISTS _cases)
    execute_process(COMMAND "${CMAKE_COMMAND}" --build "${BUILD_DIR}" --target parameter_names_${_case}
                    RESULT_VARIABLE _result OUTPUT_VARIABLE _out ERROR_VARIABLE _out)
    if(_result EQUAL 0)
        message("case ${_case}: compiled")
        math(EXPR _wrong "${_wrong} + 1")
    elseif(NOT _out MATCHES "no matching (member )?function for call to [^\n]*(setParameter|Constant|PairBinding)"
           AND NOT _out MATCHES "no matching constructor for initialization of [^\n]*PairBinding"
           AND NOT _out MATCHES "use of deleted function [^\n]*setParameter\\(int, float\\)"
           AND NOT _out MATCHES "call to deleted member function 'setParameter'"
           AND NOT _out MATCHES "cannot convert [^\n]*Param[^\n]* to [^\n]*Param"
           AND NOT _out MATCHES "cannot convert [^\n]*int[^\n]* to [^\n]*Param"
           AND NOT _out MATCHES "cannot initialize a [^\n]* of type [^\n]*Param[^\n]* with an [^\n]* of type [^\n]*(Param|int)")
        message("case ${_case}: failed without the parameter type's error:\n${_out}")
        math(EXPR _wrong "${_wrong} + 1")
    else()
        message("case ${_case}: refused")
    endif()
endforeach()
if(_wrong GREATER 0)
    message(FATAL_ERROR "${_wrong} calls with a wrong parameter name compiled or failed for another reason")
endif()
