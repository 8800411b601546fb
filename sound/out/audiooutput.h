#pragma once
// The process's one path to the speaker: a 16-bit playback device fed from a lock-free ring by
// one producer thread (the GUI thread for the default machine, or an in-process set's pump). The
// device's callback thread drains the ring; after an underrun it plays silence until 40 ms are
// queued again. Open, close and select run on the GUI thread.
#include <cstdint>
#include <string>

// Opens the selected device at rate and channels; true when a device is (already) open. An open
// device keeps its first rate. A failure reports "no audio" once per process and the machine runs
// silently.
bool audioOpen(int rate, int channels);
void audioClose();
// Selects device 0 (the system default) or the n-th playback device; an index outside the list
// selects the default. An open device is reopened on the new selection (the producer is held
// off while that happens).
bool audioSelectDevice(int index);
int audioDeviceCount();
std::string audioDeviceName(int index);
// Producer side: queues at most 120 ms; samples beyond that are dropped.
void audioWrite(const std::int16_t* samples, int count);
// Queued milliseconds, -1 when no device is open.
int audioQueuedMs();
std::uint32_t audioUnderruns();
bool audioIsOpen();
int audioSelectedDevice();
