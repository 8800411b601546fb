        org $8000
start   lda #$12
        ldx #table
        sta [2,x]
        leay -5,y
        pshs a,b,x
        bra start
table   fdb start,$1234
        fcc "HELLO"
