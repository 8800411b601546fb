#pragma once
// The message a call raises as tooldisc::Raise, empty when it raises nothing.
#include "editors/disc/discimage.h"

#include <functional>

inline QString discRaised(const std::function<void()>& f)
{
    try {
        f();
    } catch (const tooldisc::Raise& r) {
        return r.message;
    }
    return {};
}
