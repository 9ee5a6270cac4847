# Fuzz targets of the presets library: state loading, the sibling import and the per-user files.
if(TARGET vandrel_presets)
    vandrel_add_fuzzer(state_load_fuzz SOURCES state_load_fuzz.cpp LIBS vandrel_presets)
    vandrel_add_fuzzer(tessmark_import_fuzz SOURCES tessmark_import_fuzz.cpp LIBS vandrel_presets)
    vandrel_add_fuzzer(user_files_fuzz SOURCES user_files_fuzz.cpp LIBS vandrel_presets)
endif()
