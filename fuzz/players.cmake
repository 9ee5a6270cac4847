# Fuzz target of the snapshot readers (seeds written by the snapshot writer).
if(TARGET vandrel_players)
    vandrel_add_fuzzer(snapshot_reader_fuzz SOURCES snapshot_reader_fuzz.cpp LIBS vandrel_players)
endif()
