 org $8000
 fdb $85555555555*55555555555
 fdb $ffff*$ffff
 fcb 1<<40
