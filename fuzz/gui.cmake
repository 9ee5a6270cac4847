if(TARGET vandrel_gui)
    vandrel_add_fuzzer(graphics_pack_fuzz SOURCES graphics_pack_fuzz.cpp LIBS vandrel_gui)
endif()
