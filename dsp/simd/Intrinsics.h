#pragma once

// The x86 intrinsic headers, for the sources that include one of the vector layer's kernel files (*.inc):
// those are included inside their block's namespace, so the headers come in here, at the top.

#if defined(__x86_64__) || defined(__SSE2__)
    #include <immintrin.h>
#endif
