#pragma once
// The "TAMB_KEYS" switch of the cabinet's key, tap and build lines in the log.

// Set at all, read once at the first line that asks.
bool keysLogOnce();

// Set to something other than "" or "0", read at every event, so that a developer can switch the
// key log on in a running program's debugger environment.
bool keysLogLive();
