#pragma once
// Jobs a load pass leaves for after the whole machine is loaded (a voice whose effect sample could
// not be read again loses its loop flag once every voice is in place). Process-wide, beside the
// archive: the restore holds its lock over the load pass and the running of the jobs, so the jobs
// of two machines restored at once never mix. A check pass queues nothing.
#include <functional>
#include <vector>

std::vector<std::function<void()>>& postLoadFixups();
// Runs and empties the queued jobs, in the order they were queued.
void runPostLoadFixups();
// Drops the queued jobs unrun (a load that failed half way).
void clearPostLoadFixups();
