# For the project's own targets, made after this: with line numbers in every report, from line
# tables alone (-g1), which is all a report needs and compiles in much less time than full debug
# information. The AddressSanitizer build is a Release build (so that it shares JUCE with the
# normal build), and takes -O1 for our code, as AddressSanitizer advises.
if(VELMORA_SANITIZER STREQUAL "address")
    add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined -O1 -g1)
    add_link_options(-fsanitize=address,undefined)
elseif(VELMORA_SANITIZER STREQUAL "thread")
    add_compile_options(-fsanitize=thread -fno-omit-frame-pointer -g1)
    add_link_options(-fsanitize=thread)
elseif(VELMORA_SANITIZER STREQUAL "fuzz")
    # libFuzzer's targets (fuzz/): every undefined behaviour ends a run as a finding, with full stack
    # traces, and the data reader's roundings as in every build (its model compares bit for bit).
    add_compile_options(${VELMORA_FUZZ_FLAGS})
    add_link_options(-fsanitize=address,undefined)
elseif(NOT VELMORA_SANITIZER STREQUAL "")
    message(FATAL_ERROR "VELMORA_SANITIZER must be empty, address, thread or fuzz")
endif()
