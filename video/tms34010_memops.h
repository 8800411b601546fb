/*
 * Gives the decode table its handlers, which share one signature of the cpu to act on and the
 * opcode word, together with the XY address helpers.
 */
#pragma once

#include "video/tms34010.h"

// The memory, field and single-pixel instructions, and the pixel-block front ends: handlers for
// the decode table.
namespace tms340x0mem {

using Dev = tms340x0_device;

void moveRegToInd(Dev&, uint16_t);
void moveIndToReg(Dev&, uint16_t);
void moveIndToInd(Dev&, uint16_t);
void moveRegToPostinc(Dev&, uint16_t);
void movePostincToReg(Dev&, uint16_t);
void movePostincToPostinc(Dev&, uint16_t);
void moveRegToPredec(Dev&, uint16_t);
void movePredecToReg(Dev&, uint16_t);
void movePredecToPredec(Dev&, uint16_t);
void moveRegToDisp(Dev&, uint16_t);
void moveDispToReg(Dev&, uint16_t);
void moveDispToDisp(Dev&, uint16_t);
void moveDispToPostinc(Dev&, uint16_t);
void moveAbsToPostinc(Dev&, uint16_t);
void moveRegToAbs(Dev&, uint16_t);
void moveAbsToReg(Dev&, uint16_t);
void moveAbsToAbs(Dev&, uint16_t);

void movbRegToInd(Dev&, uint16_t);
void movbIndToReg(Dev&, uint16_t);
void movbIndToInd(Dev&, uint16_t);
void movbRegToDisp(Dev&, uint16_t);
void movbDispToReg(Dev&, uint16_t);
void movbDispToDisp(Dev&, uint16_t);
void movbRegToAbs(Dev&, uint16_t);
void movbAbsToReg(Dev&, uint16_t);
void movbAbsToAbs(Dev&, uint16_t);

// The two read their masks in opposite bit order, so a save and its restore need mirrored masks.
void mmtm(Dev&, uint16_t);
void mmfm(Dev&, uint16_t);

void pixtRegToInd(Dev&, uint16_t);
void pixtIndToReg(Dev&, uint16_t);
void pixtIndToInd(Dev&, uint16_t);
void pixtRegToXy(Dev&, uint16_t);
void pixtXyToReg(Dev&, uint16_t);
void pixtXyToXy(Dev&, uint16_t);
void drav(Dev&, uint16_t);
// Draws at most one pixel per call and moves the program counter back until the line is done, so
// the caller has to keep dispatching it.
void line(Dev&, uint16_t);
// PIXBLT and FILL, all eight forms.
void blockFrontEnd(Dev&, uint16_t);

// Linear bit addresses of XY values.
uint32_t destinationAddress(Dev& cpu, uint32_t xyValue);
// Differs from destinationAddress only in the factor for y, m_convsp in place of m_convdp.
uint32_t sourceAddress(Dev& cpu, uint32_t xyValue);

} // namespace tms340x0mem
