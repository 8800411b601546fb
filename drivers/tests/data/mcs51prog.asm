; A small 8051 program for the build-time assembly check.
        .org 0
        mov a, #0x5A
        mov 0x30, a
        mov r0, #0x31
        mov @r0, #0x77
        mov dptr, #0x1234
        movx @dptr, a
here:   sjmp here
