# vandrel_juce_library(<name> MODULES <juce targets...> [DEFINITIONS <extra definitions...>]): the given
# JUCE modules compiled once into one static library, with the project's JUCE settings, re-exporting
# their definitions, include folders and system libraries to whoever links it.
function(vandrel_juce_library name)
    cmake_parse_arguments(ARG "" "" "MODULES;DEFINITIONS" ${ARGN})
    add_library(${name} STATIC)
    target_link_libraries(${name} PRIVATE ${ARG_MODULES})

    target_compile_definitions(${name}
        PUBLIC
            JUCE_WEB_BROWSER=0
            JUCE_USE_CURL=1
            JUCE_USE_OGGVORBIS=0
            JUCE_USE_FLAC=0
            JUCE_USE_MP3AUDIOFORMAT=0
            JUCE_VST3_CAN_REPLACE_VST2=0
            JUCE_DISPLAY_SPLASH_SCREEN=0
            JUCE_REPORT_APP_USAGE=0
            JUCE_SILENCE_XCODE_15_LINKER_WARNING=1
            JUCE_STRICT_REFCOUNTEDPOINTER=1
            JUCE_MODAL_LOOPS_PERMITTED=1
            ${ARG_DEFINITIONS}
        INTERFACE
            $<TARGET_PROPERTY:${name},COMPILE_DEFINITIONS>)

    target_include_directories(${name}
        INTERFACE
            $<TARGET_PROPERTY:${name},INCLUDE_DIRECTORIES>)

    # Libraries that the modules pull in on Linux, re-exported to whoever links the static library.
    target_link_libraries(${name} PUBLIC PkgConfig::VANDREL_JUCE_SYSDEPS Threads::Threads ${CMAKE_DL_LIBS} rt)

    set_target_properties(${name} PROPERTIES
        POSITION_INDEPENDENT_CODE TRUE
        VISIBILITY_INLINES_HIDDEN TRUE
        C_VISIBILITY_PRESET hidden
        CXX_VISIBILITY_PRESET hidden)
endfunction()

find_package(PkgConfig REQUIRED)
pkg_check_modules(VANDREL_JUCE_SYSDEPS REQUIRED IMPORTED_TARGET alsa freetype2 fontconfig libpng libjpeg zlib libcurl)

# The one JUCE library of the plug-in, the tools and the tests.
vandrel_juce_library(vandrel_juce
    MODULES juce::juce_audio_utils juce::juce_audio_processors juce::juce_dsp juce::juce_gui_extra)

# vandrel_juce_sources(<var> <module target> <regex> <count>): the module's source files whose paths match
# <regex>; configuring stops unless there are <count> of them.
function(vandrel_juce_sources var module regex count)
    get_target_property(_sources ${module} INTERFACE_SOURCES)
    list(FILTER _sources INCLUDE REGEX "${regex}")
    list(LENGTH _sources _found)
    if(NOT _found EQUAL count)
        message(FATAL_ERROR "${module}: ${count} sources matching ${regex} expected, ${_found} found")
    endif()
    set(${var} ${_sources} PARENT_SCOPE)
endfunction()

# JUCE's LV2 hosting (juce::LV2PluginFormat, for the peer benchmark in bench/peer): the switch only
# declares the class and compiles its code and the LV2 host libraries it bundles, so it is set on those two
# sources alone. Every other object and the precompiled header stay as they are; a target that uses the
# class sets JUCE_PLUGINHOST_LV2=1 itself. The bundled host libraries (lilv, serd, sord, sratom) mark their
# functions for export: the plug-in's binaries keep this library's symbols to themselves (plugin/).
vandrel_juce_sources(_processors_sources juce::juce_audio_processors "/juce_audio_processors(_lv2_libs)?\\.cpp$" 2)
set_property(SOURCE ${_processors_sources} TARGET_DIRECTORY vandrel_juce APPEND PROPERTY COMPILE_DEFINITIONS JUCE_PLUGINHOST_LV2=1)

# In the sanitizer build JUCE's graphics module (software renderer, image codecs, fonts) is compiled optimised
# and uninstrumented: the panel, editor and graphics-pack tests spend most of their time in its edge tables
# and pixel fills. The sanitizers still check our code, which draws with it, and every allocation it makes.
if(VANDREL_SANITIZE OR VANDREL_FUZZ)
    vandrel_juce_sources(_graphics_sources juce::juce_graphics "/juce_graphics\\.cpp$" 1)
    set_property(SOURCE ${_graphics_sources} TARGET_DIRECTORY vandrel_juce APPEND PROPERTY COMPILE_OPTIONS
        -fno-sanitize=all -O2 -Wno-unused-command-line-argument)
    # The rest of JUCE keeps AddressSanitizer (it reads and writes our buffers) but not the undefined-behaviour
    # checks, which are for our code and cost JUCE's largest modules about a third of their compile time.
    target_compile_options(vandrel_juce PRIVATE -fno-sanitize=undefined)
endif()

set(VANDREL_WARNINGS -Wall -Wextra -Wno-unused-parameter)
# A virtual step (declared inline in its block's header, defined in a step header) called where its
# definition is not seen: clang refuses it here; gcc warns and the link fails.
if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    list(APPEND VANDREL_WARNINGS -Werror=undefined-inline)
endif()

# The JUCE headers are parsed once per build: one precompiled header that every library of ours
# (same flags, same definitions) reuses. VANDREL_PCH=OFF builds without it.
option(VANDREL_PCH "Precompile the JUCE headers" ON)
# vandrel_add_pch(<target> <header>): a precompiled header that libraries of ours reuse.
function(vandrel_add_pch name header)
    add_library(${name} OBJECT "${PROJECT_SOURCE_DIR}/cmake/pch/pch.cpp")
    target_include_directories(${name} PUBLIC "${PROJECT_SOURCE_DIR}")
    target_link_libraries(${name} PUBLIC vandrel_juce)
    target_compile_options(${name} PRIVATE ${VANDREL_WARNINGS})
    target_precompile_headers(${name} PRIVATE "${PROJECT_SOURCE_DIR}/cmake/pch/${header}")
endfunction()

if(VANDREL_PCH)
    vandrel_add_pch(vandrel_pch JucePch.h)
    # The signal code's own, without the drawing modules: with gcc, every object that includes a
    # precompiled header pays at its end for the header's templates, and the drawing modules hold most.
    vandrel_add_pch(vandrel_dsp_pch DspPch.h)
endif()

# vandrel_pch_checksum(<pch target>): writes the checksum of the target's precompiled header beside it
# as "<header>.sum" (target <pch target>_sum). With CCACHE_PCH_EXTSUM set (scripts/env.sh) the compiler
# cache hashes that small file instead of the header itself (hundreds of megabytes with gcc) for every
# object that uses it. Targets that reuse the header depend on <pch target>_sum, so the checksum is
# always current before they compile.
function(vandrel_pch_checksum pch_target)
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
        set(_pch "${CMAKE_CURRENT_BINARY_DIR}/CMakeFiles/${pch_target}.dir/cmake_pch.hxx.gch")
    else()
        set(_pch "${CMAKE_CURRENT_BINARY_DIR}/CMakeFiles/${pch_target}.dir/cmake_pch.hxx.pch")
    endif()
    add_custom_command(OUTPUT "${_pch}.sum"
        COMMAND sh -c "sha256sum < \"$0\" | cut -c1-64 > \"$0.sum.new\" && mv \"$0.sum.new\" \"$0.sum\"" "${_pch}"
        DEPENDS "${_pch}"
        VERBATIM)
    add_custom_target(${pch_target}_sum DEPENDS "${_pch}.sum")
endfunction()

if(VANDREL_PCH)
    vandrel_pch_checksum(vandrel_pch)
    vandrel_pch_checksum(vandrel_dsp_pch)
endif()

# Helper for our own static libraries: warnings on, C++20. NO_PCH: a library that does not use JUCE.
# PCH <target>: the precompiled header to reuse instead of vandrel_pch.
function(vandrel_add_library name)
    cmake_parse_arguments(ARG "NO_PCH" "PCH" "SOURCES;LIBS" ${ARGN})
    if(NOT ARG_PCH)
        set(ARG_PCH vandrel_pch)
    endif()
    add_library(${name} STATIC ${ARG_SOURCES})
    target_include_directories(${name} PUBLIC "${PROJECT_SOURCE_DIR}")
    target_link_libraries(${name} PUBLIC ${ARG_LIBS})
    target_compile_options(${name} PRIVATE ${VANDREL_WARNINGS})
    set_target_properties(${name} PROPERTIES POSITION_INDEPENDENT_CODE TRUE)
    if(VANDREL_PCH AND NOT ARG_NO_PCH)
        target_precompile_headers(${name} REUSE_FROM ${ARG_PCH})
        add_dependencies(${name} ${ARG_PCH}_sum)
    endif()
endfunction()

# vandrel_reuse_pch(<target>): a tool, fuzz target or test helper of ours that includes JUCE reuses the
# libraries' precompiled header instead of parsing JUCE for each of its sources. The header is built
# position-independent as a library, so an executable's own objects are built the same way (-fPIC code links
# into an executable as well).
function(vandrel_reuse_pch name)
    if(NOT VANDREL_PCH)
        return()
    endif()
    get_target_property(_type ${name} TYPE)
    if(_type STREQUAL "EXECUTABLE")
        set_target_properties(${name} PROPERTIES POSITION_INDEPENDENT_CODE OFF)
        target_compile_options(${name} PRIVATE -fPIC)
    endif()
    target_include_directories(${name} PRIVATE "${PROJECT_SOURCE_DIR}")
    target_link_libraries(${name} PRIVATE vandrel_juce)
    target_precompile_headers(${name} REUSE_FROM vandrel_pch)
    add_dependencies(${name} vandrel_pch_sum)
endfunction()
