#pragma once
// The driver headers tools/savestate reads for the generated visitors of drivers, boards and
// devices (tools/savestate/targets.txt).
#include "drivers/mpu3.h"
#include "drivers/tblackbox20.h"
#include "drivers/tm1a.h"
#include "drivers/tmpu1.h"
#include "drivers/tmpu2.h"
#include "drivers/tscorpion1.h"
#include "drivers/tscorpion2.h"
#include "drivers/tscorpion2v.h"
#include "drivers/tsys83_20.h"
#include "drivers/tsys85.h"
