#pragma once
// Inside platform/ only: what each platform gives Event (event.cpp keeps
// the flag and the rules of Set and Reset, the same everywhere): the
// operating system's object behind an event, the one waits on several
// sources watch.  The platform's event.cpp defines these.
#include <initializer_list>

#include "platform/event.h"
#include "platform/handle.h"

namespace platform {

// A new object, not signalled; none when the platform made none.
WaitHandle NewEventObject();
void SignalEventObject(WaitHandle object);
void ClearEventObject(WaitHandle object);
void CloseEventObject(WaitHandle object);

// The mask of `events` that are set (bit i for the i-th; a null one is not).
int SetEventsMask(std::initializer_list<const Event*> events);

}  // namespace platform
