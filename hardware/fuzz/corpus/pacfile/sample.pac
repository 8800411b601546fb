1 "Start" 1 0 0 65
2 "Meter" 3 0 3 0
3 "" 4 5 0 0
