1 "a"b" 11 0 0 0
2 "" 4 3 0 219
3 "Meter" 3 0 2 0
3 "Copy" 7 0 2 0
garbage
-5 "x" 1 0 0 0
