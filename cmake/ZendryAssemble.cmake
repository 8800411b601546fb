# Build-time assembly of test programs for the 6800-family, 8051, Z80 and Z180 cores with Debian's own
# assemblers, run as tools: crasm (6800, 6801, 6803; objcopy turns its S-records into a binary
# image) and as31. HD6303-only instructions, which crasm does not know, are written as byte lines
# with the instruction in a comment ("db $18 ; xgdx"). Images live in the build tree only.
# A missing assembler fails the build of the target that needs it, with a message naming the
# Debian package, and leaves every other target alone.

set(ZENDRY_ASSEMBLE_DIR ${CMAKE_CURRENT_LIST_DIR})

# zendry_assemble_crasm(TARGET name SOURCE file.asm OUTPUT file.bin)
# The image runs from the lowest address the program writes to its highest, gaps filled with 0xFF.
function(zendry_assemble_crasm)
    cmake_parse_arguments(Z "" "TARGET;SOURCE;OUTPUT" "" ${ARGN})
    find_program(ZENDRY_CRASM crasm)
    find_program(ZENDRY_OBJCOPY objcopy)
    if(ZENDRY_CRASM AND ZENDRY_OBJCOPY)
        add_custom_command(OUTPUT ${Z_OUTPUT}
            COMMAND ${CMAKE_COMMAND} -DCRASM=${ZENDRY_CRASM} -DSOURCE=${Z_SOURCE} -DSREC=${Z_OUTPUT}.s19
                    -P ${ZENDRY_ASSEMBLE_DIR}/crasm_run.cmake
            COMMAND ${ZENDRY_OBJCOPY} -I srec -O binary --gap-fill 0xFF ${Z_OUTPUT}.s19 ${Z_OUTPUT}
            DEPENDS ${Z_SOURCE} ${ZENDRY_ASSEMBLE_DIR}/crasm_run.cmake
            COMMENT "Assembling ${Z_SOURCE} with crasm")
    else()
        _zendry_missing_assembler(${Z_OUTPUT} ${Z_SOURCE} "crasm and objcopy" "crasm binutils")
    endif()
    add_custom_target(${Z_TARGET} DEPENDS ${Z_OUTPUT})
endfunction()

# zendry_assemble_as31(TARGET name SOURCE file.asm OUTPUT file.bin)
function(zendry_assemble_as31)
    cmake_parse_arguments(Z "" "TARGET;SOURCE;OUTPUT" "" ${ARGN})
    find_program(ZENDRY_AS31 as31)
    if(ZENDRY_AS31)
        # as31 writes its listing and object beside the source unless told otherwise: the copy
        # in the build tree keeps the source folder clean.
        get_filename_component(stem ${Z_OUTPUT} NAME_WE)
        get_filename_component(dir ${Z_OUTPUT} DIRECTORY)
        set(copy ${dir}/${stem}.asm)
        add_custom_command(OUTPUT ${Z_OUTPUT}
            COMMAND ${CMAKE_COMMAND} -E copy ${Z_SOURCE} ${copy}
            COMMAND ${ZENDRY_AS31} -Fbin -O${Z_OUTPUT} ${copy}
            DEPENDS ${Z_SOURCE}
            COMMENT "Assembling ${Z_SOURCE} with as31")
    else()
        _zendry_missing_assembler(${Z_OUTPUT} ${Z_SOURCE} "as31" "as31")
    endif()
    add_custom_target(${Z_TARGET} DEPENDS ${Z_OUTPUT})
endfunction()

function(_zendry_missing_assembler OUTPUT SOURCE TOOLS PACKAGES)
    add_custom_command(OUTPUT ${OUTPUT}
        COMMAND ${CMAKE_COMMAND} -E echo
                "error: ${SOURCE} needs ${TOOLS}; install the Debian packages: ${PACKAGES}"
        COMMAND ${CMAKE_COMMAND} -E false
        VERBATIM)
endfunction()

# zendry_assemble_m68k(TARGET name SOURCE file.s OUTPUT file.bin [CPU cpu32|68000] [ORIGIN address]
#                      [DEFINES symbol...] [SREC S1|S2|S3])
# GNU as and ld for the 68000 family (binutils-m68k-linux-gnu); the image is the .text section
# linked at ORIGIN (0 unless given), so a program places its vectors and code with .org. Each
# DEFINES symbol is set to 1 for the assembler's .ifdef, or to the value a symbol=value entry
# gives. SREC writes Motorola S-records instead of
# a binary: objcopy picks the shortest address field that holds every address (S1 below 64 KiB, S2
# below 16 MiB); S3 forces 32-bit addresses.
function(zendry_assemble_m68k)
    cmake_parse_arguments(Z "" "TARGET;SOURCE;OUTPUT;CPU;ORIGIN;SREC" "DEFINES" ${ARGN})
    if(NOT Z_CPU)
        set(Z_CPU 68000)
    endif()
    if(NOT Z_ORIGIN)
        set(Z_ORIGIN 0)
    endif()
    set(defines)
    foreach(symbol ${Z_DEFINES})
        if(symbol MATCHES "=")
            list(APPEND defines --defsym ${symbol})
        else()
            list(APPEND defines --defsym ${symbol}=1)
        endif()
    endforeach()
    if(Z_SREC STREQUAL "S3")
        set(format -O srec --srec-forceS3)
    elseif(Z_SREC)
        set(format -O srec)
    else()
        set(format -O binary)
    endif()
    find_program(ZENDRY_M68K_AS m68k-linux-gnu-as)
    find_program(ZENDRY_M68K_LD m68k-linux-gnu-ld)
    find_program(ZENDRY_M68K_OBJCOPY m68k-linux-gnu-objcopy)
    if(ZENDRY_M68K_AS AND ZENDRY_M68K_LD AND ZENDRY_M68K_OBJCOPY)
        # Linked at its origin so that vectors and absolute references hold their final values.
        add_custom_command(OUTPUT ${Z_OUTPUT}
            COMMAND ${ZENDRY_M68K_AS} -m${Z_CPU} ${defines} -o ${Z_OUTPUT}.o ${Z_SOURCE}
            COMMAND ${ZENDRY_M68K_LD} -Ttext=${Z_ORIGIN} -e ${Z_ORIGIN} -o ${Z_OUTPUT}.elf ${Z_OUTPUT}.o
            COMMAND ${ZENDRY_M68K_OBJCOPY} ${format} -j .text ${Z_OUTPUT}.elf ${Z_OUTPUT}
            DEPENDS ${Z_SOURCE}
            COMMENT "Assembling ${Z_SOURCE} with m68k-linux-gnu-as")
    else()
        _zendry_missing_assembler(${Z_OUTPUT} ${Z_SOURCE} "m68k-linux-gnu-as" "binutils-m68k-linux-gnu")
    endif()
    add_custom_target(${Z_TARGET} DEPENDS ${Z_OUTPUT})
endfunction()

# zendry_assemble_gpasm(TARGET name SOURCE file.asm OUTPUT file.hex PROCESSOR p16c64)
# gputils' gpasm for the PIC test programs; the tests read its Intel HEX output.
function(zendry_assemble_gpasm)
    cmake_parse_arguments(Z "" "TARGET;SOURCE;OUTPUT;PROCESSOR" "" ${ARGN})
    find_program(ZENDRY_GPASM gpasm)
    if(ZENDRY_GPASM)
        add_custom_command(OUTPUT ${Z_OUTPUT}
            COMMAND ${ZENDRY_GPASM} -q -p ${Z_PROCESSOR} -o ${Z_OUTPUT} ${Z_SOURCE}
            DEPENDS ${Z_SOURCE}
            COMMENT "Assembling ${Z_SOURCE} with gpasm")
    else()
        _zendry_missing_assembler(${Z_OUTPUT} ${Z_SOURCE} "gpasm" "gputils")
    endif()
    add_custom_target(${Z_TARGET} DEPENDS ${Z_OUTPUT})
endfunction()

# zendry_assemble_z80(TARGET name SOURCE file.asm OUTPUT file.bin [DEPENDS included files])
# Debian's z80asm; the image runs from the program's first org to its last byte. A source
# includes files of its own folder.
function(zendry_assemble_z80)
    cmake_parse_arguments(Z "" "TARGET;SOURCE;OUTPUT" "DEPENDS" ${ARGN})
    find_program(ZENDRY_Z80ASM z80asm)
    if(ZENDRY_Z80ASM)
        get_filename_component(folder ${Z_SOURCE} DIRECTORY)
        add_custom_command(OUTPUT ${Z_OUTPUT}
            COMMAND ${ZENDRY_Z80ASM} -I ${folder} -o ${Z_OUTPUT} ${Z_SOURCE}
            DEPENDS ${Z_SOURCE} ${Z_DEPENDS}
            COMMENT "Assembling ${Z_SOURCE} with z80asm")
    else()
        _zendry_missing_assembler(${Z_OUTPUT} ${Z_SOURCE} "z80asm" "z80asm")
    endif()
    add_custom_target(${Z_TARGET} DEPENDS ${Z_OUTPUT})
endfunction()

# zendry_assemble_z180(TARGET name SOURCE file.asm OUTPUT file.bin)
# The Z180 programs: sdcc's sdasz80 in HD64180 mode (the source says .hd64 and places itself
# with .org in an absolute area), linked by sdldz80 into Intel HEX and made a binary image by
# makebin; the image runs from 0x0000 to the program's last byte.
function(zendry_assemble_z180)
    cmake_parse_arguments(Z "" "TARGET;SOURCE;OUTPUT" "" ${ARGN})
    find_program(ZENDRY_SDASZ80 sdasz80)
    find_program(ZENDRY_SDLDZ80 sdldz80)
    find_program(ZENDRY_MAKEBIN makebin)
    if(ZENDRY_SDASZ80 AND ZENDRY_SDLDZ80 AND ZENDRY_MAKEBIN)
        # The assembler writes beside its output: a copy in the build tree keeps the source folder
        # clean.
        get_filename_component(stem ${Z_OUTPUT} NAME_WE)
        get_filename_component(dir ${Z_OUTPUT} DIRECTORY)
        set(copy ${dir}/${stem}.s)
        add_custom_command(OUTPUT ${Z_OUTPUT}
            COMMAND ${CMAKE_COMMAND} -E copy ${Z_SOURCE} ${copy}
            COMMAND ${ZENDRY_SDASZ80} -o ${dir}/${stem}.rel ${copy}
            COMMAND ${ZENDRY_SDLDZ80} -i ${dir}/${stem}.ihx ${dir}/${stem}.rel
            COMMAND ${ZENDRY_MAKEBIN} -p ${dir}/${stem}.ihx ${Z_OUTPUT}
            DEPENDS ${Z_SOURCE}
            COMMENT "Assembling ${Z_SOURCE} with sdasz80")
    else()
        _zendry_missing_assembler(${Z_OUTPUT} ${Z_SOURCE} "sdasz80, sdldz80 and makebin" "sdcc")
    endif()
    add_custom_target(${Z_TARGET} DEPENDS ${Z_OUTPUT})
endfunction()
