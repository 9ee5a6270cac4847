# cmake -DBUILD_DIR=<build> -DCASES=<case>,... -P ParameterNames.cmake
# Builds each case's object (tests/gear/CMakeLists.txt, parameter_names_<case>) and fails unless every one fails
# to compile with the compiler's complaint about the parameter's type (gcc or clang).
set(REFUSAL_TARGET parameter_names_)
set(REFUSALS
    "no matching (member )?function for call to [^\n]*(setParameter|Constant|PairBinding)"
    "no matching constructor for initialization of [^\n]*PairBinding"
    "use of deleted function [^\n]*setParameter\\(int, float\\)"
    "call to deleted member function 'setParameter'"
    "cannot convert [^\n]*Param[^\n]* to [^\n]*Param"
    "cannot convert [^\n]*int[^\n]* to [^\n]*Param"
    "cannot initialize a [^\n]* of type [^\n]*Param[^\n]* with an [^\n]* of type [^\n]*(Param|int)")
include("${CMAKE_CURRENT_LIST_DIR}/../support/CompileRefusals.cmake")
