# Fuzz targets of the snapshot readers (seeds written by the snapshot writer), the snapshot list's row
# reader and the snapshot pack installer.
if(TARGET vandrel_players)
    vandrel_add_fuzzer(snapshot_reader_fuzz SOURCES snapshot_reader_fuzz.cpp LIBS vandrel_players)
    vandrel_add_fuzzer(snapshot_row_fuzz SOURCES snapshot_row_fuzz.cpp LIBS vandrel_players)
    vandrel_add_fuzzer(snapshot_pack_fuzz SOURCES snapshot_pack_fuzz.cpp LIBS vandrel_players)
endif()
