# Fuzz targets of the presets library: state loading, the sibling import, the per-user files (as texts, and
# as files their owners read from disk) and one preset file read (and converted) by the preset index.
if(TARGET vandrel_presets)
    vandrel_add_fuzzer(state_load_fuzz SOURCES state_load_fuzz.cpp LIBS vandrel_presets)
    vandrel_add_fuzzer(tessmark_import_fuzz SOURCES tessmark_import_fuzz.cpp LIBS vandrel_presets)
    vandrel_add_fuzzer(user_files_fuzz SOURCES user_files_fuzz.cpp LIBS vandrel_presets)
    vandrel_add_fuzzer(preset_index_fuzz SOURCES preset_index_fuzz.cpp LIBS vandrel_presets)
endif()
if(TARGET vandrel_presets AND TARGET vandrel_browser AND TARGET vandrel_cabinet)
    vandrel_add_fuzzer(user_file_owners_fuzz SOURCES user_file_owners_fuzz.cpp LIBS vandrel_presets vandrel_browser vandrel_cabinet)
endif()
