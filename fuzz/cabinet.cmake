# Fuzz targets of the cabinet readers: payloads, plain-pack lookup, enciphered-pack directories, icon cache.
if(TARGET vandrel_cabinet)
    vandrel_add_fuzzer(cab_payload_fuzz SOURCES cab_payload_fuzz.cpp LIBS vandrel_cabinet)
    vandrel_add_fuzzer(cab_plain_pack_fuzz SOURCES cab_plain_pack_fuzz.cpp LIBS vandrel_cabinet)
    vandrel_add_fuzzer(cab_pack_directory_fuzz SOURCES cab_pack_directory_fuzz.cpp LIBS vandrel_cabinet)
    vandrel_add_fuzzer(icon_cache_fuzz SOURCES icon_cache_fuzz.cpp LIBS vandrel_cabinet)
endif()
