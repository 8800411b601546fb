/*
 * A function-local static holds the queue; running swaps it out first, so a job can queue others
 * safely.
 */
#include "base/snapshot/postloadfixups.h"

#include <utility>

std::vector<std::function<void()>>& postLoadFixups()
{
    static std::vector<std::function<void()>> jobs;
    return jobs;
}

void runPostLoadFixups()
{
    std::vector<std::function<void()>> jobs;
    jobs.swap(postLoadFixups());
    for (auto& job : jobs)
        job();
}

void clearPostLoadFixups()
{
    postLoadFixups().clear();
}
