# Fuzz target of the audio file readers: the checked WAV/AIFF opening of core, the response reader of the
# convolvers and the model runtime's own WAV reader.
if(TARGET vandrel_core AND TARGET vandrel_nam)
    vandrel_add_fuzzer(audio_file_fuzz SOURCES audio_file_fuzz.cpp LIBS vandrel_core vandrel_nam)
endif()
