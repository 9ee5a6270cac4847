# Sourced by the build scripts: one place for the build environment.
VANDREL_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
export CCACHE_BASEDIR="$VANDREL_ROOT"
export CCACHE_NOHASHDIR=1
export CCACHE_MAXSIZE="${CCACHE_MAXSIZE:-8G}"
JOBS="${JOBS:-$(nproc)}"
# Precompiled headers stay cacheable (ccache's rules for them).
export CCACHE_SLOPPINESS="pch_defines,time_macros,include_file_mtime,include_file_ctime"
# The cache hashes each precompiled header's checksum file (cmake/JuceLibrary.cmake), not the header.
export CCACHE_PCH_EXTSUM=1
# The cache reads an object's headers from the compiler's dependency file (-MD) instead of running the
# preprocessor first; on a miss that run cost a sanitizer object about a quarter of its compile time.
export CCACHE_DEPEND=1
