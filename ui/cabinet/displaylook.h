#pragma once
// The process-wide display look: true draws LED and alphanumeric/VFD displays without their
// cabinet look (flat, as the plain renderers give them). Its first reading is whether
// TAMB_ZID_LOOK is set; the main window's Extras menu writes it through the reference. GUI
// thread only.
bool& zidLookEnabled();
