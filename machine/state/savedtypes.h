#pragma once
// The driver headers tools/savestate reads for the generated visitors of drivers, boards and
// devices (tools/savestate/targets.txt).
#include "devices/bfmdotvfd.h"
#include "devices/cctalk.h"
#include "devices/coinentry.h"
#include "devices/hoppers.h"
#include "devices/ppi8255.h"
#include "devices/scc8530.h"
#include "devices/sec.h"
#include "drivers/tblackbox20.h"
#include "drivers/telectro20.h"
#include "drivers/tmpu2.h"
#include "drivers/tmpu4.h"
#include "drivers/tsys83_20.h"
#include "drivers/tsys85.h"
#include "sound/core/sample.h"
#include "sound/core/upd7759.h"
#include "sound/core/z20sn76496.h"
